#include "app/content/ContentManager.h"

// Stand-ins until the course-file refresh is built.
Tesk::ErrorInfo* ContentManager::LoadAtStart()
{
    return nullptr;
}

Tesk::ErrorInfo* ContentManager::DownloadCourseFiles()
{
    return nullptr;
}

Tesk::ErrorInfo* ContentManager::StoreDownloadedFiles(Tesk::XMLTag*)
{
    return nullptr;
}
