// GLib's headers come first: they use the word "signals", which Qt's headers define as a macro.
#include <gio/gio.h>

#include "dunmarro/OnlineState.h"
#include "rtl/SharedLibrary.h"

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

// The desktop bus functions of GLib: the library is opened when the state is first asked for, not at every
// start.
struct TGio {
    decltype(&g_bus_get_sync) bus_get_sync = nullptr;
    decltype(&g_clear_error) clear_error = nullptr;
    decltype(&g_dbus_connection_call_sync) dbus_connection_call_sync = nullptr;
    decltype(&g_variant_new) variant_new = nullptr;
    decltype(&g_object_unref) object_unref = nullptr;
    decltype(&g_variant_get) variant_get = nullptr;
    decltype(&g_variant_is_of_type) variant_is_of_type = nullptr;
    decltype(&g_variant_get_uint32) variant_get_uint32 = nullptr;
    decltype(&g_variant_unref) variant_unref = nullptr;
    bool Loaded = false;
};

const TGio& Gio() {
    static const TGio gio = [] {
        static TSharedLibrary library("libgio-2.0.so.0");
        TGio result;
        library.Bind(result.bus_get_sync, "g_bus_get_sync");
        library.Bind(result.clear_error, "g_clear_error");
        library.Bind(result.dbus_connection_call_sync, "g_dbus_connection_call_sync");
        library.Bind(result.variant_new, "g_variant_new");
        library.Bind(result.object_unref, "g_object_unref");
        library.Bind(result.variant_get, "g_variant_get");
        library.Bind(result.variant_is_of_type, "g_variant_is_of_type");
        library.Bind(result.variant_get_uint32, "g_variant_get_uint32");
        library.Bind(result.variant_unref, "g_variant_unref");
        result.Loaded = library.Loaded();
        return result;
    }();
    return gio;
}

// NetworkManager's overall state (its "State" property) over the system bus; false when it does not answer
// within half a second or the bus library is missing.
bool NetworkManagerState(unsigned& state) {
    const TGio& gio = Gio();
    if (!gio.Loaded) {
        return false;
    }
    GError* error = nullptr;
    GDBusConnection* bus = gio.bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (bus == nullptr) {
        gio.clear_error(&error);
        return false;
    }
    GVariant* reply = gio.dbus_connection_call_sync(
        bus, "org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager",
        "org.freedesktop.DBus.Properties", "Get",
        gio.variant_new("(ss)", "org.freedesktop.NetworkManager", "State"),
        reinterpret_cast<const GVariantType*>("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, &error);
    gio.object_unref(bus);
    if (reply == nullptr) {
        gio.clear_error(&error);
        return false;
    }
    GVariant* value = nullptr;
    gio.variant_get(reply, "(v)", &value);
    const bool known = gio.variant_is_of_type(value, G_VARIANT_TYPE_UINT32);
    if (known) {
        state = gio.variant_get_uint32(value);
    }
    gio.variant_unref(value);
    gio.variant_unref(reply);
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
