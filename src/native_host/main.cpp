#include "main_window.h"

#include <QGuiApplication>

int main(int argc, char *argv[]) {
  QGuiApplication::setOrganizationName(QStringLiteral("Tenvaro"));
  QGuiApplication::setApplicationName(QStringLiteral("Tenvaro"));
  QGuiApplication app(argc, argv);
  AppDelegate::install();
  MainPlimsaWindow window;
  window.start();
  return app.exec();
}
