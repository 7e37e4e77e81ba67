// Test helpers of the reports: the program folder's customer database open
// in dbData, and items added with the fields the reports read.
#pragma once

#include "app/core/datafiles.h"
#include "app/core/program_state.h"
#include "app/store/database.h"
#include "tests/support/customer_db.h"
#include "tests/support/window_test.h"

#include <QVariantList>

namespace reportstest {

// Adds one row to the open customer database, the values in column order
// (missing trailing values Null).
inline void addRow(const QString& table, const QVariantList& values) {
  testdb::addRow(*vel::state().dbData, table, values);
}

inline void master(const QVariant& num, const QVariant& freq, const QVariant& lastTest,
                   const QVariant& status = "FIT FOR USE", const QVariant& item = "Gauge block") {
  addRow("Masters", {num, item, "ISO 3650", "C-1", "mm", " ", " ", freq, lastTest, status, " "});
}
inline void gauge(const QVariant& num, const QVariant& freq, const QVariant& date, const QVariant& status = "FIT FOR USE",
                  const QVariant& dept = "Press shop", const QVariant& user = "Ann") {
  addRow("FixedGauges", {num, dept, user, "Plug", "P1", "ISO 1938", "mm", freq, "10.000", "1", "0.9", "1.1", "1", " ",
                         date, status});
}
inline void instrument(const QVariant& num, const QVariant& freq, const QVariant& date,
                       const QVariant& status = "FIT FOR USE", const QVariant& dept = "Press shop",
                       const QVariant& user = "Ann", const QVariant& type = "Caliper") {
  addRow("Instruments", {type, num, "Fmt", "Make", "P1", dept, user, "Std", freq, " ", date, status});
}

// A window test (clock fixed at 14/12/2026 09:30:00) with the program
// folder's customer database open in dbData.
class CustomerDb : public testenv::WindowTest {
 protected:
  void SetUp() override {
    testenv::WindowTest::SetUp();
    vel::OpenCustomerDatabase();
    ASSERT_TRUE(vel::state().dbData);
  }
  store::Database& db() { return *vel::state().dbData; }
};

}  // namespace reportstest
