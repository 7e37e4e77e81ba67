// A failed check prints Qt's texts as text.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

TEST(TestPrinters, QtTextsPrintAsText) {
  EXPECT_EQ(testing::PrintToString(QStringLiteral("Größe 5")), "\"Größe 5\"");
  EXPECT_EQ(testing::PrintToString(QStringList({"M-1", "M-2"})), "{\"M-1\", \"M-2\"}");
  EXPECT_EQ(testing::PrintToString(QStringList()), "{}");
}
