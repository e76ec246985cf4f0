// Time and size texts of the job rows.
#include <gtest/gtest.h>

#include "app/jobs/JobText.h"

TEST(JobText, SecToDate) {
  const struct {
    int64_t Seconds;
    const char* Text;
  } cases[] = {
      {0, "00:00:00"},     {3725, "01:02:05"},      {86399, "23:59:59"},
      {90061, "25:01:01"}, {25 * 3600, "25:00:00"}, {100 * 3600 + 1, "100:00:01"},
      {-5, "00:00:00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SecToDate(c.Seconds), c.Text) << c.Seconds;
}

TEST(JobText, ProgressText) {
  const struct {
    int64_t Current;
    int64_t Total;
    const char* Text;
  } cases[] = {{3000000, 12000000, "25%"}, {2999999, 12000000, "24%"}, {12000000, 12000000, "100%"},
               {5000000, 0, "N/A"},        {5000000, -1, "N/A"},       {0, 12000000, "0%"}};
  for (const auto& c : cases)
    EXPECT_EQ(ProgressText(c.Current, c.Total), c.Text) << c.Current << "/" << c.Total;
}

TEST(JobText, SizeText) {
  const struct {
    int64_t Bytes;
    const char* Text;
  } cases[] = {
      {12943360, "12.34MB"}, {1572864, "1.5MB"}, {0, "0MB"},  {1048576, "1MB"},
      {131072, "0.12MB"},  // 0.125: the tie goes to the even hundredth
      {393216, "0.38MB"},  // 0.375: the tie goes to the even hundredth
      {5242, "0MB"},         {5243, "0.01MB"},   {-1, "N/A"}, {int64_t{1} << 40, "1048576MB"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SizeText(c.Bytes), c.Text) << c.Bytes;
}
