/*
 * Checks the status pick list built from stored table values, which statuses are highlighted, and
 * the order of the calibration frequency pick list.
 */
#include "certificates/common/certificate_lists.h"

#include <gtest/gtest.h>

using namespace vel::certs;

TEST(CertificateLists, StatusListAddsTableRowsNotYetListed) {
  // The blank value and FIT FOR USE add nothing, and both ON LOAN values give one entry, so three
  // entries follow the nine fixed ones.
  const QStringList list = statusList({"FIT FOR USE", " ON LOAN ", "", "MISSING", "ON LOAN", "Scrap"});
  ASSERT_EQ(list.size(), 12);
  EXPECT_EQ(list.first(), "FIT FOR USE");
  EXPECT_EQ(list[6], "NOT AVAIBLE FOR CALIBRATION");
  EXPECT_EQ(list[9], "MISSING");
  EXPECT_EQ(list[10], "ON LOAN");
  EXPECT_EQ(list[11], "Scrap");  // compared exactly: not the same as "SCRAP"
  EXPECT_FALSE(isHighlightedStatus("FIT FOR USE"));
  EXPECT_TRUE(isHighlightedStatus("fit for use"));
  EXPECT_FALSE(isHighlightedStatus("FIT FOR USE  "));  // stored with blanks: shown, and counted, as fit
  EXPECT_TRUE(isHighlightedStatus("MISSING "));
  EXPECT_TRUE(isHighlightedStatus("SCRAP"));
}

TEST(CertificateLists, FrequenciesInPickListOrder) {
  // Frequency 99 comes last as the archive entry.
  EXPECT_EQ(calibrationFrequencies().join(','), "3,4,6,12,1,2,5,7,8,9,10,11,24,36,99");
  EXPECT_EQ(calibrationFrequencies().last(), kArchiveFrequency);
}
