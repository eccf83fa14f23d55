#include "app/content/ContentManager.h"

// Stand-ins until module selection is built.
Tesk::ErrorInfo* ContentManager::EnsureModuleSelected(const Tesk::String&)
{
    return nullptr;
}

int ContentManager::GetSelectedModule()
{
    return 0;
}

void ContentManager::SetSelectedModule(int) {}

void ContentManager::LoadModule(int, Tesk::Module*& learningModule, Tesk::Module*& nativeModule)
{
    learningModule = nullptr;
    nativeModule = nullptr;
}

void ContentManager::ChangeModule(int) {}

void ContentManager::SetTopicSelected(int) {}
