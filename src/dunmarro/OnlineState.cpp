// GLib's headers come first: they use the word "signals", which Qt's headers define as a macro.
#include <gio/gio.h>

#include "dunmarro/OnlineState.h"

#include <QFile>
#include <QList>

#include <net/if.h>

namespace brv {

namespace {

constexpr unsigned RouteUp = 0x0001;      // RTF_UP
constexpr unsigned RouteReject = 0x0200;  // RTF_REJECT

bool IsLoopback(const QString& name) {
    return name == QLatin1String("lo");
}

QList<QByteArray> Fields(const QByteArray& line) {
    return line.simplified().split(' ');
}

// /proc/net/route: "Iface Destination Gateway Flags RefCnt Use Metric Mask ...", a header line first,
// addresses and flags in hexadecimal.
bool HasIPv4Default(const QByteArray& table, const std::function<bool(const QString&)>& interfaceUp) {
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = Fields(lines[i]);
        if (f.size() < 8) {
            continue;
        }
        bool okDestination = false;
        bool okFlags = false;
        bool okMask = false;
        const unsigned destination = f[1].toUInt(&okDestination, 16);
        const unsigned flags = f[3].toUInt(&okFlags, 16);
        const unsigned mask = f[7].toUInt(&okMask, 16);
        const QString name = QString::fromLatin1(f[0]);
        if (okDestination && okFlags && okMask && destination == 0 && mask == 0 && (flags & RouteUp) != 0 &&
            (flags & RouteReject) == 0 && !IsLoopback(name) && interfaceUp(name)) {
            return true;
        }
    }
    return false;
}

// /proc/net/ipv6_route: "destination prefix-length source prefix-length next-hop metric refcnt use flags
// device", no header.
bool HasIPv6Default(const QByteArray& table, const std::function<bool(const QString&)>& interfaceUp) {
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> f = Fields(line);
        if (f.size() < 10) {
            continue;
        }
        bool okFlags = false;
        const unsigned flags = f[8].toUInt(&okFlags, 16);
        const QString name = QString::fromLatin1(f[9]);
        if (f[0] == QByteArray(32, '0') && f[1] == "00" && okFlags && (flags & RouteUp) != 0 &&
            (flags & RouteReject) == 0 && !IsLoopback(name) && interfaceUp(name)) {
            return true;
        }
    }
    return false;
}

QByteArray ReadProcFile(const char* fileName) {
    QFile file(QString::fromLatin1(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

bool InterfaceIsUp(const QString& name) {
    if (name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) {
        return false;
    }
    QFile file(QStringLiteral("/sys/class/net/%1/flags").arg(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    bool ok = false;
    const unsigned flags = file.readAll().trimmed().toUInt(&ok, 16);
    return ok && (flags & IFF_UP) != 0;
}

// NetworkManager's overall state (its "State" property) over the system bus; false when it does not answer
// within half a second.
bool NetworkManagerState(unsigned& state) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager",
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.freedesktop.NetworkManager", "State"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, &error);
    g_object_unref(bus);
    if (reply == nullptr) {
        g_clear_error(&error);
        return false;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool known = g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32);
    if (known) {
        state = g_variant_get_uint32(value);
    }
    g_variant_unref(value);
    g_variant_unref(reply);
    return known;
}

}  // namespace

bool HasDefaultRoute(const QByteArray& ipv4Routes, const QByteArray& ipv6Routes,
                     const std::function<bool(const QString& interfaceName)>& interfaceUp) {
    return HasIPv4Default(ipv4Routes, interfaceUp) || HasIPv6Default(ipv6Routes, interfaceUp);
}

bool MachineIsOnline() {
    // NetworkManager's states: 0 unknown (it manages nothing), 60 site and 70 global connectivity (a default
    // route). Where it does not answer or knows nothing, the routing tables decide.
    constexpr unsigned ConnectedSite = 60;
    unsigned state = 0;
    if (NetworkManagerState(state) && state != 0) {
        return state >= ConnectedSite;
    }
    return HasDefaultRoute(ReadProcFile("/proc/net/route"), ReadProcFile("/proc/net/ipv6_route"),
                           InterfaceIsUp);
}

}  // namespace brv
