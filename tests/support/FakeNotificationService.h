#pragma once

// A desktop notification service of the test's own: it owns org.freedesktop.Notifications on a
// bus that the test names (a PrivateBus's address), answers Notify, GetCapabilities,
// GetServerInformation and CloseNotification, and records every Notify call, so that a test can
// see what the program under test sent on the wire.
//
//     PrivateBus bus;
//     FakeNotificationService service(bus.Address());
//     ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str());
//     ... the code under test notifies ...
//     ASSERT_TRUE(service.WaitForCount(1, Tesk::Testing::Patience()));
//     EXPECT_EQ(service.Notifications()[0].summary, "Velnora");
//
// The service runs on a thread of its own with its own GLib main context and loop, on a
// connection of its own (not the process's shared session bus connection), so it answers
// whatever the test's thread is doing, also while that thread waits in a synchronous call. Every
// public member may be called from any thread. Destroy it before the bus goes.
//
// Ids: a new notification gets the next id (1, 2, 3 ...); a Notify that asks to replace one
// (replaces_id not 0) gets that id back, as desktop notification services answer.

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Tesk::Testing
{

/** One Notify call as the service received it. */
struct RecordedNotification
{
    std::string appName;
    unsigned int replacesId = 0;
    std::string appIcon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    /** A string hint as its text; any other hint in GVariant's text form (g_variant_print). */
    std::map<std::string, std::string> hints;
    int expireTimeout = 0;
    unsigned int id = 0; // the id the service answered with
};

class FakeNotificationService
{
public:
    /** Connects to the bus at busAddress and takes the service's name; IsRunning tells whether
        that worked. Returns once the service answers calls (or has failed). */
    explicit FakeNotificationService(const std::string& busAddress) : address(busAddress)
    {
        worker = std::thread([this] { Run(); });
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return state != State::starting; });
    }

    ~FakeNotificationService()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (loop != nullptr)
                g_main_context_invoke(
                    context,
                    [](gpointer data) -> gboolean
                    {
                        g_main_loop_quit(static_cast<GMainLoop*>(data));
                        return G_SOURCE_REMOVE;
                    },
                    loop);
        }
        if (worker.joinable())
            worker.join();
    }

    FakeNotificationService(const FakeNotificationService&) = delete;
    FakeNotificationService& operator=(const FakeNotificationService&) = delete;

    /** Whether the service owns its name and answers calls. */
    bool IsRunning() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return state == State::running;
    }

    /** A copy of the Notify calls so far, in the order they came. */
    std::vector<RecordedNotification> Notifications() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return records;
    }

    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return records.size();
    }

    /** Waits until at least count Notify calls have come; false when timeout passes first. */
    bool WaitForCount(size_t count, std::chrono::milliseconds timeout) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return records.size() >= count; });
    }

private:
    enum class State
    {
        starting,
        running,
        failed
    };

    static constexpr const char* introspection =
        "<node>"
        " <interface name='org.freedesktop.Notifications'>"
        "  <method name='Notify'>"
        "   <arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
        "   <arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
        "   <arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
        "   <arg type='u' direction='out'/>"
        "  </method>"
        "  <method name='CloseNotification'><arg type='u' direction='in'/></method>"
        "  <method name='GetCapabilities'><arg type='as' direction='out'/></method>"
        "  <method name='GetServerInformation'>"
        "   <arg type='s' direction='out'/><arg type='s' direction='out'/>"
        "   <arg type='s' direction='out'/><arg type='s' direction='out'/>"
        "  </method>"
        " </interface>"
        "</node>";

    void SetState(State next)
    {
        std::lock_guard<std::mutex> lock(mutex);
        state = next;
        changed.notify_all();
    }

    // The service thread: everything GLib happens here, under the thread's own main context.
    void Run()
    {
        GMainContext* ownContext = g_main_context_new();
        g_main_context_push_thread_default(ownContext);

        GDBusConnection* connection = nullptr;
        GDBusNodeInfo* node = nullptr;
        guint registration = 0;
        bool named = false;

        connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (connection != nullptr)
        {
            node = g_dbus_node_info_new_for_xml(introspection, nullptr);
            static const GDBusInterfaceVTable vtable = {
                &FakeNotificationService::OnCall, nullptr, nullptr, {}};
            registration =
                g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                                  node->interfaces[0], &vtable, this, nullptr, nullptr);
            // 4: DBUS_NAME_FLAG_DO_NOT_QUEUE; the answer 1 means the name is ours.
            GVariant* reply = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (reply != nullptr)
            {
                guint32 answer = 0;
                g_variant_get(reply, "(u)", &answer);
                named = answer == 1;
                g_variant_unref(reply);
            }
        }

        if (registration != 0 && named)
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                context = ownContext;
                loop = g_main_loop_new(ownContext, FALSE);
            }
            SetState(State::running);
            g_main_loop_run(loop);
            std::lock_guard<std::mutex> lock(mutex);
            g_main_loop_unref(loop);
            loop = nullptr;
        }
        else
            SetState(State::failed);

        if (registration != 0)
            g_dbus_connection_unregister_object(connection, registration);
        if (connection != nullptr)
        {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        if (node != nullptr)
            g_dbus_node_info_unref(node);
        // Sources left behind by the connection are dispatched, then the context goes.
        while (g_main_context_iteration(ownContext, FALSE))
        {
        }
        g_main_context_pop_thread_default(ownContext);
        g_main_context_unref(ownContext);
    }

    static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
    {
        auto* self = static_cast<FakeNotificationService*>(data);
        const std::string name(method);
        if (name == "Notify")
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", self->Record(parameters)));
        else if (name == "GetCapabilities")
        {
            const gchar* capabilities[] = {"body", nullptr};
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
        }
        else if (name == "GetServerInformation")
            g_dbus_method_invocation_return_value(
                invocation,
                g_variant_new("(ssss)", "FakeNotificationService", "Velnora tests", "1.0", "1.2"));
        else // CloseNotification
            g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    unsigned int Record(GVariant* parameters)
    {
        RecordedNotification record;
        const gchar *appName = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
        GVariantIter* actions = nullptr;
        GVariantIter* hints = nullptr;
        guint32 replaces = 0;
        gint32 timeout = 0;
        g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &appName, &replaces, &icon, &summary, &body,
                      &actions, &hints, &timeout);
        record.appName = appName;
        record.replacesId = replaces;
        record.appIcon = icon;
        record.summary = summary;
        record.body = body;
        record.expireTimeout = timeout;
        const gchar* action = nullptr;
        while (g_variant_iter_next(actions, "&s", &action))
            record.actions.emplace_back(action);
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        while (g_variant_iter_next(hints, "{&sv}", &key, &value))
        {
            if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
                record.hints[key] = g_variant_get_string(value, nullptr);
            else
            {
                gchar* text = g_variant_print(value, FALSE);
                record.hints[key] = text;
                g_free(text);
            }
            g_variant_unref(value);
        }
        g_variant_iter_free(actions);
        g_variant_iter_free(hints);

        std::lock_guard<std::mutex> lock(mutex);
        record.id = replaces != 0 ? replaces : ++lastId;
        records.push_back(record);
        changed.notify_all();
        return record.id;
    }

    const std::string address;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    State state = State::starting;             // guarded by mutex
    std::vector<RecordedNotification> records; // guarded by mutex
    unsigned int lastId = 0;                   // guarded by mutex
    GMainContext* context = nullptr;           // set while the loop runs, guarded by mutex
    GMainLoop* loop = nullptr;                 // guarded by mutex
    std::thread worker;
};

} // namespace Tesk::Testing
