// Whether the machine is on a network: NetworkManager's state where it answers on the system bus, else an
// interface other than the loopback that is up and carries a default route (IPv4 or IPv6), read from the
// kernel's routing tables.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace brv {

// True when one of the routing tables holds a default route through an interface that interfaceUp accepts
// and that is not the loopback. ipv4Routes has the form of /proc/net/route, ipv6Routes that of
// /proc/net/ipv6_route; rejecting (unreachable) routes do not count.
bool HasDefaultRoute(const QByteArray& ipv4Routes, const QByteArray& ipv6Routes,
                     const std::function<bool(const QString& interfaceName)>& interfaceUp);

// This machine's state: NetworkManager's when it answers, else HasDefaultRoute of this machine's tables
// (false when they cannot be read). Never raises.
bool MachineIsOnline();

}  // namespace brv
