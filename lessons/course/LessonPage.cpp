// The lesson page builder: the current topic recorded as an animated lesson.

#include "lessons/course/CourseManager.h"

void CourseManager::ShowLessonPage() {}
