#pragma once

#include "pages/handlers/HomeHost.h"
#include "shell/forms/WebFormHandler.h"

// The handlers of the start page and the home page. The application object owns one of each,
// built with its host (itself) and the pair of pages the dispatcher finds it under. Handle runs
// on the form-query thread, one submission at a time, and always returns null.

/** The start page's button: metrics, hints, then the course and the voices. */
class StartFormHandler : public Tesk::WebFormHandler
{
public:
    StartFormHandler(HomeHost& host, Tesk::String target, Tesk::String source);
    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

private:
    HomeHost& host;
};

/** The home page's buttons: "Play Phrases", "Continuous Play", "Change Level". */
class HomeFormHandler : public Tesk::WebFormHandler
{
public:
    HomeFormHandler(HomeHost& host, Tesk::String target, Tesk::String source);
    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

private:
    /** Checks the current module, then starts one phrase or continuous play when the player is
        idle. Without a module to play (none loaded, or one the catalogue does not list) the
        result is the message that the home page comes back with; a module too new for this
        version is told in a box, and the home page shown again. */
    [[nodiscard]] Tesk::ErrorInfo* Play(const FieldMap& fields, bool continuous);

    HomeHost& host;
};

/** A topic box ("Index") or a translation direction ("Radio", which wins when both are sent). */
class TopicFormHandler : public Tesk::WebFormHandler
{
public:
    TopicFormHandler(HomeHost& host, Tesk::String target, Tesk::String source);
    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

private:
    HomeHost& host;
};

/** The module list ("Module"): a module the pair's catalogue does not list is logged and the home
    page shown again, so that no start ever tries to open it. */
class ModuleFormHandler : public Tesk::WebFormHandler
{
public:
    ModuleFormHandler(HomeHost& host, Tesk::String target, Tesk::String source);
    [[nodiscard]] Tesk::ErrorInfo* Handle(const FieldMap& fields) override;

private:
    HomeHost& host;
};
