#pragma once

// The suite of the checks of each shipped course: one case per course, instantiated once (in
// ShippedCoursesTest.cpp), so that its checks, in whichever file they stand, run in one process
// and share one generation of each course (GenerateCourseOnce).

#include "tests/content/support/CourseVariants.h"

#include <gtest/gtest.h>

namespace Tesk::Testing
{

class ShippedCourse : public ::testing::TestWithParam<PairCourse>
{
};

} // namespace Tesk::Testing
