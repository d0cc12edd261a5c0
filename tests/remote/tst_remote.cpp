// The remote page's state and its rooms.

#include "tvn_test_support.h"

QObject *makeRemoteMirrorTest();
QObject *makeRemoteStandaloneTest();
QObject *makeRemotePollTest();
QObject *makeRemoteHostTest();

TVN_TEST_MAIN(makeRemoteMirrorTest(), makeRemoteStandaloneTest(), makeRemotePollTest(), makeRemoteHostTest())
