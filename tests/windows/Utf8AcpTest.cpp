// A program whose active code page is 65001 reads and writes text without a mark as UTF-8.
#include "text/CodePage.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(WindowsUtf8CodePage, ActiveCodePage65001IsUtf8) {
    ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8)) << "the manifest's activeCodePage was not applied";
    EXPECT_EQ(rs::codepage::SystemDefault(), "utf-8");
}

}  // namespace
