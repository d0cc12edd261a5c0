// The remote page's state and its rooms.

#include "tvn_test_support.h"

// Gathers the remote's test classes into one test program. Each factory hands back its test as a
// plain QObject, so the class itself can stay in its own source file along with its moc include.
QObject *makeRemoteMirrorTest();
QObject *makeRemoteStandaloneTest();
QObject *makeRemotePollTest();
QObject *makeRemoteHostTest();
QObject *makeRemoteActionsTest();
QObject *makeRemoteConnectionTest();
QObject *makeRemoteProgramTest();
QObject *makeRemoteEditsTest();
QObject *makeRemoteEditsHostTest();
QObject *makeRemoteTeamsDialogTest();
QObject *makeRemoteDiscoveryTest();
QObject *makeRemoteSwitchTest();
QObject *makeRemoteConnectViewTest();
QObject *makeRemoteSwitchProgramTest();
QObject *makeRemoteScreensTest();
QObject *makeRemotePageTest();
QObject *makeRemoteStandaloneTransferTest();
QObject *makeRemoteMenuTest();
QObject *makeRemoteControlCenterTest();
QObject *makeRemoteTwoHostsTest();
QObject *makeRemoteStandaloneProgramTest();
QObject *makeRemotePhoneTest();

// A new test class needs its factory declared above and also called here: one that is only
// declared still compiles and links, but its tests do not run. One called here without a
// definition fails at link time.
TVN_TEST_MAIN(makeRemoteMirrorTest(), makeRemoteStandaloneTest(), makeRemotePollTest(), makeRemoteHostTest(), makeRemoteActionsTest(),
              makeRemoteConnectionTest(), makeRemoteProgramTest(),
              makeRemoteEditsTest(), makeRemoteEditsHostTest(), makeRemoteTeamsDialogTest(),
              makeRemoteDiscoveryTest(), makeRemoteSwitchTest(), makeRemoteConnectViewTest(), makeRemoteSwitchProgramTest(),
              makeRemoteScreensTest(), makeRemotePageTest(), makeRemoteStandaloneTransferTest(), makeRemoteMenuTest(),
              makeRemoteControlCenterTest(), makeRemoteTwoHostsTest(), makeRemoteStandaloneProgramTest(),
              makeRemotePhoneTest())
