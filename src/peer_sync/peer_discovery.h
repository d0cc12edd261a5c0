#pragma once
// Finding other hosts on the machine's /24 networks: which addresses a pass
// probes, what counts as a host of ours, how a found host is keyed for the
// pairing question, and the two process-wide seams a pass goes through.
//
// Listing the interfaces and sending a probe are seams because a real scan
// sends 254 requests per network. The library lists no interfaces and probes
// loopback addresses only; the program installs the platform's list and a
// probe that reaches the LAN.

#include "peer_http.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <vector>
#include <qcoro/qcorotask.h>

// A host a probe found.
struct TvnStageLinkCandidate {
  QUrl uri;           // the probed URI: http, the host's address, its port
  QString hostName;   // trimmed; the address when the host gave none
  QString stageLinkServerId;  // as sent (untrimmed); empty when absent
  // scheme://host:port, the form peers are kept under.
  QString address() const;
};

// The answer to the pairing question, in the order the buttons stand.
enum class TvnStageLinkPairingChoice { decline, session, automatic };

// "server:<id>" for a host with a server id, else "address:<address>".
QString stageLinkPairingSessionKey(const QString &serverId, const QString &address);
// A found host whose trimmed id the user chose to connect without asking.
bool shouldAutoConnectStageLinkPeer(const QSet<QString> &autoConnectServerIds, const TvnStageLinkCandidate &candidate);

namespace tvn::peers {

// The probe's deadlines, how many run at once and the pause between batches.
inline constexpr std::chrono::milliseconds kProbeConnectTimeout{350};
inline constexpr std::chrono::milliseconds kProbeAnswerTimeout{650};
inline constexpr int kProbeBatchSize = 8;
inline constexpr std::chrono::milliseconds kProbeBatchPause{40};

// Non-empty, not loopback (127.) or link-local (169.254.), and four parts
// separated by "." (so no IPv6 address).
bool isUsableStageLinkDiscoveryHost(const QString &address);

// The probe list for the machine's listed addresses: hosts 1..254 of each
// usable address's /24 on port 8000, in order of first appearance, without the
// machine's own addresses.
std::vector<QUrl> stageLinkDiscoveryCandidatesFor(const QStringList &listedAddresses);

// The IPv4 addresses of the machine's interfaces, in listed order; throws
// std::exception when they cannot be listed.
using InterfaceAddressLister = std::function<QStringList()>;
QStringList listInterfaceAddresses();
void setInterfaceAddressLister(InterfaceAddressLister lister);  // empty: lists nothing

// One probe request. Until the program installs its own, requests to hosts
// outside 127.0.0.0/8 fail without being sent.
using ProbeRequester = std::function<QCoro::Task<PeerAnswer>(PeerRequest)>;
QCoro::Task<PeerAnswer> sendProbe(PeerRequest request);
void setProbeRequester(ProbeRequester requester);  // empty: loopback only

// What the program installs at start: the platform's interfaces, probes
// anywhere.
void installPlatformDiscoveryNetwork();

}  // namespace tvn::peers
