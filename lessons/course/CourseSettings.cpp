// The course settings page: the guided course's entry page.

#include "lessons/course/CourseManager.h"

void CourseManager::ShowCourseSettingsScreen() {}
