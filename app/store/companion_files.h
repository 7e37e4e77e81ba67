// The files the database engine keeps beside a database (its rollback
// journal, write-ahead log and shared-memory index), checked before the
// engine sees them. A file from outside (a customer's disk, a folder copied
// by hand) may carry any of them, and the engine acts on what it finds: it
// opens each, and rolling a journal back opens and deletes the file the
// journal names as its super-journal.
#pragma once

#include <QString>

namespace store {

// Throws StoreError naming the file, before anything is opened, when a
// companion of the database at path is one the engine must not be given:
// one that is no regular file (a folder, a pipe, a device, a symbolic or
// hard link), or a journal whose super-journal is no file the engine makes
// for a transaction of this folder's databases ("<database>-mj" and nine hex
// digits beside the database, naming journals beside it). Nothing is opened
// but the journal itself, to read its end; nothing is written or deleted.
// A journal the program's own cut-off write left passes, and the engine
// rolls it back as before.
void checkCompanionFiles(const QString& path);

// A file's owner, group and permissions, as "owner <account>, group
// <group>, permissions 0664" (an account or group without a name by its
// number); empty when nothing is at path.
QString ownershipText(const QString& path);

class Database;
// Removes what the engine left beside an open database and no transaction
// needs any more (a write cut off, its journal then rolled back or found
// committed): the database's journal when it is not hot, and each of its
// super-journals ("<database>-mj" and nine hex digits) that lists no journal
// still there. Only under the write lock taken without waiting: while
// another station writes, or on a file that cannot be written, nothing is
// touched. Never throws; nothing else is removed.
void removeLeftJournals(Database& db);

}  // namespace store
