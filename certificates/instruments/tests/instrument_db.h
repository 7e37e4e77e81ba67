// The instrument tests' customer database: the program folder's database
// open in dbData, held as `db`, and the reading rows stored for a number.
#pragma once

#include "app/core/program_state.h"
#include "tests/support/customer_db.h"

namespace insttest {

class InstrumentDb : public testdb::OpenCustomerDb {
 protected:
  void SetUp() override {
    OpenCustomerDb::SetUp();
    db = vel::state().dbData;
  }
  // The InstrumentSave rows of a number, on one page (0: on all pages).
  int rows(const QString& number, int page = 0) {
    return db
        ->scalar(QStringLiteral("SELECT COUNT(*) FROM InstrumentSave WHERE InstrumentNum=? AND (?=0 OR Page=?)"),
                 {number, page, page})
        .toInt();
  }

  store::DatabasePtr db;
};

}  // namespace insttest
