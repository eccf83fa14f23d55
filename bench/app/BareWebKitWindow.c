/* The floor for launch, idle and quit: the least any program needs to show a page, a plain GTK
   window of the program's size holding one WebKit view, with no toolkit of ours between. It goes to
   the page named by its first argument, or without one to the program's first page (BARE_PAGE,
   set by the build), so that scripts/idle-cpu can start it as it is. Each finished load appends
   the line the program's page-loaded signal writes (shell/toolkit/PageLoadSignal.h): the steady
   clock's nanoseconds and the address, to the file VELNORA_PAGE_SIGNAL names, so that both are
   timed the same way from outside. SIGTERM and SIGINT end it as closing the window does: the view
   and the window are destroyed, which ends WebKit's processes, and then the main loop. */

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <glib-unix.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#ifndef BARE_PAGE
#define BARE_PAGE ""
#endif

static GtkWidget* window;

static void append_page_signal(const char* address)
{
    const char* file = getenv("VELNORA_PAGE_SIGNAL");
    if (file == NULL || file[0] == '\0')
        return;
    /* std::chrono::steady_clock on Linux is this clock. */
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    FILE* signal_file = fopen(file, "ab");
    if (signal_file == NULL)
        return;
    fprintf(signal_file, "%lld %s\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec, address);
    fclose(signal_file);
}

static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    (void)data;
    if (event == WEBKIT_LOAD_FINISHED)
        append_page_signal(webkit_web_view_get_uri(view));
}

static gboolean end_on_signal(gpointer data)
{
    (void)data;
    if (window != NULL)
        gtk_widget_destroy(window); /* "destroy" then leaves the loop */
    return G_SOURCE_REMOVE;
}

static void window_destroyed(GtkWidget* widget, gpointer data)
{
    (void)widget;
    (void)data;
    window = NULL;
    gtk_main_quit();
}

int main(int argc, char* argv[])
{
    gtk_init(&argc, &argv);
    const char* page = argc > 1 ? argv[1] : BARE_PAGE;

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Bare WebKit window");
    gtk_window_set_default_size(GTK_WINDOW(window), 700, 950);
    g_signal_connect(window, "destroy", G_CALLBACK(window_destroyed), NULL);

    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), NULL);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_unix_signal_add(SIGTERM, end_on_signal, NULL);
    g_unix_signal_add(SIGINT, end_on_signal, NULL);
    gtk_widget_show_all(window);

    gchar* address = g_filename_to_uri(page, NULL, NULL);
    if (address != NULL)
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address);
    g_free(address);

    gtk_main();
    return 0;
}
