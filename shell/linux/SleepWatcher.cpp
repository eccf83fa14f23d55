#include "shell/linux/SleepWatcher.h"

#include "core/errors/ErrorInfo.h"
#include "core/log/ErrorLog.h"

#include <gio/gio.h>

#include <string>

namespace Tesk
{

namespace
{

constexpr const char* loginName = "org.freedesktop.login1";
constexpr const char* loginPath = "/org/freedesktop/login1";
constexpr const char* managerInterface = "org.freedesktop.login1.Manager";

} // namespace

struct SleepWatcher::Loop
{
    explicit Loop(SleepWatcher* owner)
        : watcher(owner), context(g_main_context_new()), mainLoop(g_main_loop_new(context, FALSE)),
          cancellable(g_cancellable_new())
    {
    }

    ~Loop()
    {
        g_object_unref(cancellable);
        g_main_loop_unref(mainLoop);
        g_main_context_unref(context);
    }

    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    // Watcher thread only, from here on.
    void Report(bool nowAsleep)
    {
        if (watcher->stopping)
            return;
        reportedAsleep = nowAsleep;
        watcher->onChange(nowAsleep);
    }

    static void OnSignal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                         GVariant* parameters, gpointer data)
    {
        auto* self = static_cast<Loop*>(data);
        // The bus hands on a signal with this path and interface from anyone; only the login
        // manager's own counts.
        if (sender == nullptr || self->loginOwner.empty() || self->loginOwner != sender)
            return;
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
            return;
        gboolean asleep = FALSE;
        g_variant_get(parameters, "(b)", &asleep);
        self->Report(asleep != FALSE);
    }

    static void OnNameAppeared(GDBusConnection*, const gchar*, const gchar* nameOwner, gpointer data)
    {
        auto* self = static_cast<Loop*>(data);
        self->loginOwner = nameOwner != nullptr ? nameOwner : "";
        self->watcher->listening = true;
    }

    static void OnNameVanished(GDBusConnection*, const gchar*, gpointer data)
    {
        auto* self = static_cast<Loop*>(data);
        self->loginOwner.clear();
        self->watcher->listening = true;
        // Nobody is left to announce the waking.
        if (self->reportedAsleep)
            self->Report(false);
    }

    static gboolean Quit(gpointer data)
    {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
    }

    SleepWatcher* watcher;
    GMainContext* context;
    GMainLoop* mainLoop;
    GCancellable* cancellable;
    std::string loginOwner; // the unique name that owns the login manager's name, or empty
    bool reportedAsleep = false;
};

SleepWatcher::SleepWatcher(Callback callback) : onChange(std::move(callback)) {}

SleepWatcher::~SleepWatcher()
{
    Stop();
}

void SleepWatcher::Start()
{
    if (thread.joinable())
        return;
    stopping = false;
    listening = false;
    loop = std::make_unique<Loop>(this);
    thread = std::thread([this] { Run(); });
}

void SleepWatcher::Stop()
{
    if (!thread.joinable())
        return;
    stopping = true;
    // A quit before the loop runs would be lost; a source on its context waits for it.
    g_cancellable_cancel(loop->cancellable);
    GSource* quit = g_idle_source_new();
    g_source_set_callback(quit, &Loop::Quit, loop->mainLoop, nullptr);
    g_source_attach(quit, loop->context);
    g_source_unref(quit);
    thread.join();
    loop.reset();
    listening = false;
}

void SleepWatcher::Run()
{
    g_main_context_push_thread_default(loop->context);

    // A connection of our own rather than the shared system-bus object: that one ends the whole
    // process when the bus goes away, and it would outlive a change of the bus's address.
    GError* error = nullptr;
    GDBusConnection* connection = nullptr;
    if (gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, loop->cancellable, &error))
    {
        connection = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, loop->cancellable, &error);
        g_free(address);
    }

    if (connection == nullptr)
    {
        if (!stopping)
        {
            ErrorInfo* failure = MakeErrorInfo(String(L"Sleep and waking are not followed (no system bus):"),
                                               String(error != nullptr ? error->message : "unknown failure"));
            LogError(failure);
        }
        if (error != nullptr)
            g_error_free(error);
        g_main_context_pop_thread_default(loop->context);
        return;
    }
    g_dbus_connection_set_exit_on_close(connection, FALSE);

    // Subscribed first: the owner's lookup then answers after the subscription is in place, so
    // once the owner is known no signal of its can slip past.
    const guint subscription = g_dbus_connection_signal_subscribe(
        connection, loginName, managerInterface, "PrepareForSleep", loginPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &Loop::OnSignal, loop.get(), nullptr);
    const guint nameWatch =
        g_bus_watch_name_on_connection(connection, loginName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       &Loop::OnNameAppeared, &Loop::OnNameVanished, loop.get(), nullptr);

    g_main_loop_run(loop->mainLoop);

    g_bus_unwatch_name(nameWatch);
    g_dbus_connection_signal_unsubscribe(connection, subscription);
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    // Whatever the unsubscribing left queued on the context goes now, on this thread.
    while (g_main_context_iteration(loop->context, FALSE))
    {
    }
    g_main_context_pop_thread_default(loop->context);
}

} // namespace Tesk
