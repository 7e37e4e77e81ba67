// Where one window opens a window of another library: the main window's
// certificate windows (Add and Edit / View), the administration window
// (Admin), the status report (History), the archive restore window
// (Recycle), the report builders (the report combo), the certificate
// windows' graph and R&R windows, and the administration window's tool
// windows. Each library provides the function that shows its window;
// runProgram() sets every hook. An empty hook opens nothing (the command
// only makes its checks).
#pragma once

#include "app/core/graph_feed.h"
#include "app/core/items.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vel::hooks {

// The item a certificate window opens: the kind's window, the row of the
// item to edit or view (0 for a new item), and the mode.
struct CertificateRequest {
  lists::Kind kind = lists::kNoKind;
  qint64 rowId = 0;        // the item's row in its table; 0: a new item
  bool userEntry = false;  // user-entry mode: a "User" may add and save
  bool editing() const { return rowId != 0; }
};

// How a certificate window closed, and what it saved.
struct CertificateResult {
  bool cancelled = true;  // nothing saved: the main list stays as it is
  QString savedNumber;    // on Save: the number box's text trimmed
  qint64 rowId = 0;       // on Save: the row of the item edited; 0 for a new item
};

// How the archive restore window closed.
struct RecycleResult {
  // The kind whose list the main window shows again (the kind the window
  // worked on), so that the items moved back are listed; kNoKind: none.
  lists::Kind kind = lists::kNoKind;
  // The numbers moved back into the customer database, in the order chosen.
  QStringList restored;
};

struct WindowHooks {
  // Shows frmMasters, frmGauges or frmInstruments modally for the item the
  // request names, and returns how it closed.
  std::function<CertificateResult(const CertificateRequest& request)> certificate;
  // Shows frmAdmin modally.
  std::function<void()> admin;
  // Shows frmHistory modally.
  std::function<void()> history;
  // frmRecycle.ShowData with the kind: shows the archive restore window
  // modally and returns, when it has closed, what it did; the main window
  // shows the list again itself.
  std::function<RecycleResult(lists::Kind kind)> recycle;
  // ShowMasterReps, ShowGaugeReps or ShowInstrumentReps with the report
  // name (the report combo's text).
  std::function<void(lists::Kind kind, const QString& reportName)> report;
  // The graph window for what a certificate window's cmdGraph hands over.
  std::function<void(const graph::GraphFeed& feed)> graph;
  // The R&R window on the study key sInstrument: the item number followed
  // by "G" (fixed gauge) or "I" (instrument). It hands nothing back.
  std::function<void(const QString& sInstrument)> rr;

  // The administration window's tool windows, each shown modally.
  std::function<void()> duplicateReadings;  // frmDuplicates
  std::function<void()> bulkRename;         // frmUpdate
};

WindowHooks& windowHooks();

}  // namespace vel::hooks
