#include <gtest/gtest.h>

#include <stdexcept>

#include "support/TestSupport.h"

namespace {

int tempRows(Datenbank& db) { return static_cast<int>(db.query("SELECT * FROM Verbindungen_Temp").size()); }

// An exception out of the work (outer or nested) rolls the transaction back
// and leaves no depth behind: the next transaction is a fresh one that commits.
TEST(DatenbankTransaction, AnExceptionRollsBackAndLeavesNoOpenTransaction) {
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "thrown in a nested transaction" : "thrown in the outer transaction");
    DbFixture f;
    EXPECT_FALSE(f.db->inTransaction());
    EXPECT_THROW(f.db->transaction([&] {
      EXPECT_TRUE(f.db->inTransaction());
      f.db->exec("INSERT INTO Verbindungen_Temp values(1,1,1,1,2,0)");
      if (nested) return f.db->transaction([]() -> bool { throw std::runtime_error("inner"); });
      throw std::runtime_error("outer");
    }),
                 std::runtime_error);
    EXPECT_FALSE(f.db->inTransaction());
    EXPECT_EQ(tempRows(*f.db), 0);

    EXPECT_TRUE(
        f.db->transaction([&] { return f.db->exec("INSERT INTO Verbindungen_Temp values(2,1,1,1,3,0)"); }));
    EXPECT_FALSE(f.db->inTransaction());
    // Committed for real: a second connection to the file sees the row.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
    other.setDatabaseName(f.db->path());
    ASSERT_TRUE(other.open());
    {
      QSqlQuery q(other);
      ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM Verbindungen_Temp"));
      ASSERT_TRUE(q.next());
      EXPECT_EQ(q.value(0).toInt(), 1);
    }
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other");
  }
}

}  // namespace
