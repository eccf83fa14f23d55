#pragma once

// A stand-in for the login manager on a test's private bus (see PrivateBus.h): it owns the name
// org.freedesktop.login1 and sends the manager's PrepareForSleep(b) signal from
// /org/freedesktop/login1, interface org.freedesktop.login1.Manager, as the real one does before
// the system sleeps (true) and after it wakes (false). EmitFromAnotherSender sends the same signal
// from a second connection that owns nothing, as any program on a bus could.
//
//     PrivateBus bus;
//     ScopedEnvironment system("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str());
//     FakeLoginManager login(bus.Address());
//     ASSERT_TRUE(login.OwnsName());
//     ... wait until the code under test listens ...
//     login.EmitPrepareForSleep(true);
//
// Each emit returns once the bus has passed the signal on to its receivers' connections, so
// signals sent one after the other, from either connection, reach a receiver in that order. No
// main loop is needed. Used on one thread.

#include <gio/gio.h>

#include <string>

namespace Tesk::Testing
{

class FakeLoginManager
{
public:
    /** Connects to the bus at address and takes the login manager's name. */
    explicit FakeLoginManager(const std::string& address) : busAddress(address), connection(Connect(address))
    {
        if (connection == nullptr)
            return;
        GVariant* reply = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName",
            g_variant_new("(su)", "org.freedesktop.login1", 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply == nullptr)
            return;
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
        ownsName = result == 1u; // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
    }

    ~FakeLoginManager()
    {
        Leave();
        Close(other);
    }

    FakeLoginManager(const FakeLoginManager&) = delete;
    FakeLoginManager& operator=(const FakeLoginManager&) = delete;

    /** Connected, and the owner of org.freedesktop.login1. */
    bool OwnsName() const { return connection != nullptr && ownsName; }

    /** Sends PrepareForSleep(asleep) as the name's owner. False when it could not be sent. */
    bool EmitPrepareForSleep(bool asleep) { return Emit(connection, asleep); }

    /** Sends PrepareForSleep(asleep) from a connection of its own that owns no name. */
    bool EmitFromAnotherSender(bool asleep)
    {
        if (other == nullptr)
            other = Connect(busAddress);
        return Emit(other, asleep);
    }

    /** Leaves the bus, and the name with it, as a login manager that ends does. */
    void Leave()
    {
        Close(connection);
        ownsName = false;
    }

private:
    static GDBusConnection* Connect(const std::string& address)
    {
        if (address.empty())
            return nullptr;
        return g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    }

    static void Close(GDBusConnection*& bus)
    {
        if (bus == nullptr)
            return;
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
        bus = nullptr;
    }

    static bool Emit(GDBusConnection* bus, bool asleep)
    {
        if (bus == nullptr)
            return false;
        if (!g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/login1",
                                           "org.freedesktop.login1.Manager", "PrepareForSleep",
                                           g_variant_new("(b)", asleep ? TRUE : FALSE), nullptr))
            return false;
        // The bus handles one connection's messages in order: once it answers this call, it has
        // passed the signal on.
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", nullptr,
            G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply == nullptr)
            return false;
        g_variant_unref(reply);
        return true;
    }

    std::string busAddress;
    GDBusConnection* connection = nullptr; // owns the name
    GDBusConnection* other = nullptr;      // made on first use
    bool ownsName = false;
};

} // namespace Tesk::Testing
