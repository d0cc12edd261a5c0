#pragma once
// The message of a caught exception, for log lines and notices.

#include <QString>
#include <exception>

namespace tvn {

// what() of a std::exception, else a generic German text.
QString exceptionText(std::exception_ptr error);

}  // namespace tvn
