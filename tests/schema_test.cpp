// The database schema on every backend: defaults, keys, identities, views, the location state,
// and creating, detecting and dropping the module's tables.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/base/text.h"
#include "host/db/connection.h"
#include "schema/init.h"
#include "schema/schema.h"
#include "tests/test_db.h"

namespace sparestock {
namespace {

using db::ColumnType;
using db::Decimal;
using db::Value;

class SchemaTest : public testing::TestWithParam<db::Backend> {};

int64_t count(db::Connection& conn, const std::string& sql, const std::vector<Value>& params = {}) {
  auto c = conn.query(sql, params);
  return c->next() ? c->integer(0) : -1;
}

Value scalar(db::Connection& conn, const std::string& sql, const std::vector<Value>& params = {}) {
  auto c = conn.query(sql, params);
  return c->next() ? c->value(0) : Value();
}

Decimal dec(const Value& v, int scale = 2) { return v.as_decimal(scale).value_or(Decimal(-999999, 0)); }
Decimal dec(const char* text) { return *Decimal::parse(text); }

// A row of every table with nothing but its key columns: every other column has a default, so
// fixtures may give only the columns they care about.
TEST_P(SchemaTest, RowsWithOnlyKeysTakeDefaults) {
  struct KeyRow {
    const char* table;
    const char* insert;
  };
  const KeyRow rows[] = {
      {"dbj001", "INSERT INTO dbj001 (cgsh, cflh) VALUES ('01', '001')"},
      {"dbj002", "INSERT INTO dbj002 (cgsh, ccph) VALUES ('01', 'P1')"},
      {"dbj003", "INSERT INTO dbj003 (cgsh, ckh) VALUES ('01', '01')"},
      {"dbj004", "INSERT INTO dbj004 (ckqh) VALUES ('01')"},
      {"dbj005", "INSERT INTO dbj005 (cgsh, ckh, ckqh, ckwh) VALUES ('01', '01', '01', 'A1')"},
      {"dxl002", "INSERT INTO dxl002 (cgsh, ccxh) VALUES ('01', '01')"},
      {"dbj030", "INSERT INTO dbj030 (cgsh, ckh, ccph) VALUES ('01', '01', 'P1')"},
      {"dbj028", "INSERT INTO dbj028 (crcdh) VALUES ('D1')"},
      {"dbj029", "INSERT INTO dbj029 (crcdh, nhh) VALUES ('D1', 1)"},
      {"dbj032", "INSERT INTO dbj032 (cgsh) VALUES ('01')"},
      {"dbj060", "INSERT INTO dbj060 (cgsh) VALUES ('01')"},
      {"dbj013", "INSERT INTO dbj013 (cgsh) VALUES ('01')"},
      {"dxt002", "INSERT INTO dxt002 (cgsh) VALUES ('01')"},
      {"dxt004", "INSERT INTO DXT004 (CGSH, CYHDM) VALUES ('01', '001')"},
      {"error", "INSERT INTO error (error_text) VALUES ('')"},
      {"dzz001", "INSERT INTO dzz001 (cgsh) VALUES ('01')"},
      {"dzz006", "INSERT INTO dzz006 (cgsh, ckmz) VALUES ('01', '01')"},
      {"dzz007", "INSERT INTO dzz007 (cgsh, ckjn, ckjy, cpzz) VALUES ('01', '2026', '12', 'J')"},
      {"dzz008", "INSERT INTO dzz008 (cgsh, ckjn, ckjy, cpzz, npzh) VALUES ('01', '2026', '12', 'J', 3)"},
      {"dzz0031", "INSERT INTO dzz0031 (cgsh, dpzrq, cpzz, npzh) VALUES ('01', '2026-12-08', 'J', 1)"},
      {"dzz0032", "INSERT INTO dzz0032 (cgsh, dpzrq, cpzz, npzh, nhh) VALUES ('01', '2026-12-08', 'J', 1, 1)"},
      {"dch002", "INSERT INTO dch002 (cgsh, dpzrq, cpzz, npzbh) VALUES ('01', '2026-12-08', 'J', 1)"},
      {"dch003", "INSERT INTO dch003 (cgsh, dpzrq, cpzz, npzbh, nhh) VALUES ('01', '2026-12-08', 'J', 1, 1)"},
  };
  // Defaults that are neither 0 nor the empty text.
  const std::map<std::string, std::string> special = {{"dbj013.ndzqx", "180"}, {"dbj028.clx", "R"}};

  test::TestDatabase tdb(GetParam());
  auto conn = tdb.connect();
  db::Catalog catalog = conn->load_catalog();
  std::set<std::string> covered;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.table);
    conn->exec(row.insert);
    covered.insert(row.table);
    auto c = conn->query(std::string("SELECT * FROM ") + row.table);
    ASSERT_TRUE(c->next());
    for (int i = 0; i < c->column_count(); ++i) {
      std::string column = c->column_name(i);
      const db::ColumnInfo* info = catalog.find(row.table, column);
      ASSERT_NE(info, nullptr) << column;
      if (info->type == ColumnType::DateTime) continue;  // dates default to null
      ASSERT_FALSE(c->is_null(i)) << column << " has no default";
      auto it = special.find(std::string(row.table) + "." + column);
      std::string value = c->value(i).as_text();
      if (it != special.end()) {
        EXPECT_EQ(value, it->second) << column;
      } else if (text::lower(row.insert).find(column) != std::string::npos) {
        continue;  // a column the insert gave, or the identity
      } else if (info->type == ColumnType::Char) {
        EXPECT_EQ(value, "") << column;
      } else if (column != "nsxh" && column != "error_time") {  // identities
        EXPECT_TRUE(c->value(i).as_decimal(2) == Decimal(0, 0)) << column << " = " << value;
      }
    }
  }
  // The list above covers every table of the module.
  for (const auto& t : schema::table_names()) EXPECT_TRUE(covered.count(t)) << t;
}

// Declared types come back through the catalog as the grids expect them.
TEST_P(SchemaTest, CatalogReadsTheDeclaredTypes) {
  struct Expect {
    const char* table;
    const char* column;
    ColumnType type;
    int size;  // length for Char, scale for Decimal
  };
  std::vector<Expect> expects = {
      {"dbj030", "ccph", ColumnType::Char, 20},        {"dbj030", "nkcsl", ColumnType::Decimal, 2},
      {"dbj030", "nqcsl", ColumnType::Decimal, 2},     {"dbj002", "ccpmc", ColumnType::Char, 30},
      {"dbj002", "cpym", ColumnType::Char, 12},        {"dbj002", "ncbgx", ColumnType::Integer, 0},
      {"dbj002", "lcyjbs", ColumnType::Real, 0},       {"dbj002", "ccjh", ColumnType::Char, 18},
      {"dbj005", "lzt", ColumnType::Integer, 0},       {"dbj005", "ckwh", ColumnType::Char, 10},
      {"dbj032", "drq", ColumnType::DateTime, 0},      {"dbj032", "crym", ColumnType::Char, 3},
      {"dbj060", "nsxh", ColumnType::Integer, 0},      {"dbj060", "cny", ColumnType::Char, 6},
      {"dbj060", "ntzje", ColumnType::Decimal, 2},     {"dxt004", "cyhxm", ColumnType::Char, 8},
      {"error", "error_time", ColumnType::Integer, 0}, {"dzz007", "nzdpzh", ColumnType::Integer, 0},
      {"dzz0032", "nje", ColumnType::Decimal, 2},      {"v_kcmx", "ccpmc", ColumnType::Char, 30},
      {"v_kcmx", "ndj", ColumnType::Decimal, 2},       {"v_kcmx", "dzhckrq", ColumnType::DateTime, 0},
      {"v_bj060", "cpmc", ColumnType::Char, 30},       {"v_bj060", "jldw", ColumnType::Char, 4},
  };
  if (GetParam() == db::Backend::Postgres) {
    // SQLite reports no type for computed view columns; PostgreSQL keeps the casts.
    expects.push_back({"v_kcmx", "nkykc", ColumnType::Decimal, 2});
    expects.push_back({"v_kcmx", "je", ColumnType::Decimal, 4});
    expects.push_back({"v_kcmx", "zzh", ColumnType::Char, 20});
    expects.push_back({"v_bj902_001", "nkcsl", ColumnType::Decimal, 2});
    expects.push_back({"v_bj902_001", "ndj", ColumnType::Decimal, 2});
  }
  test::TestDatabase tdb(GetParam());
  db::Catalog catalog = tdb.connect()->load_catalog();
  for (const auto& e : expects) {
    SCOPED_TRACE(std::string(e.table) + "." + e.column);
    const db::ColumnInfo* info = catalog.find(e.table, e.column);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->type, e.type);
    if (e.type == ColumnType::Char) {
      EXPECT_EQ(info->length, e.size);
    } else if (e.type == ColumnType::Decimal) {
      EXPECT_EQ(info->scale, e.size);
    }
  }
  // The dzz007 row is inserted without a column list: exactly these five columns, in order.
  const auto* dzz007 = catalog.columns("dzz007");
  ASSERT_NE(dzz007, nullptr);
  std::vector<std::string> names;
  for (const auto& c : *dzz007) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"cgsh", "ckjn", "ckjy", "cpzz", "nzdpzh"}));
  // The label view has the 24 columns of the label grid, in its order.
  names.clear();
  for (const auto& c : *catalog.columns("v_kcmx")) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"cgsh",  "ccph",  "ccpmc",  "nkcsl", "nkykc",   "nckdj",
                                             "nwxdj", "ndj",   "je",     "ncgdj", "ncbgx",   "ncbdx",
                                             "ccjh",  "cjldw", "ckh",    "ckqh",  "ckwh",    "cflh",
                                             "ccxh",  "cpym",  "lcyjbs", "njcsl", "dzhckrq", "zzh"}));
}

// The database numbers log rows and mailbox rows; a new number is higher than every earlier
// one, even after the highest was deleted.
TEST_P(SchemaTest, IdentityColumnsAssignGrowingNumbers) {
  test::TestDatabase tdb(GetParam());
  auto conn = tdb.connect();
  for (const char* table : {"dbj060", "error"}) {
    SCOPED_TRACE(table);
    std::string key = std::string(table) == "error" ? "error_time" : "nsxh";
    std::string insert = std::string(table) == "error" ? "INSERT INTO error (error_text) VALUES ('')"
                                                       : "INSERT INTO dbj060 (cgsh, ccph) VALUES ('01', 'P')";
    std::string highest = "SELECT MAX(" + key + ") FROM " + table;
    conn->exec(insert);
    int64_t first = scalar(*conn, highest).as_integer().value_or(-1);
    conn->exec(insert);
    int64_t second = scalar(*conn, highest).as_integer().value_or(-1);
    EXPECT_GT(second, first);
    conn->exec("DELETE FROM " + std::string(table) + " WHERE " + key + " = ?", {second});
    conn->exec(insert);
    EXPECT_GT(scalar(*conn, highest).as_integer().value_or(-1), second);
    EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM " + std::string(table)), 2);
  }
}

// Voucher numbering keeps one highest number per company, period and word, and one vacant
// number once; a voucher number is not written twice for one date and word.
TEST_P(SchemaTest, VoucherKeysRefuseDuplicates) {
  test::TestDatabase tdb(GetParam());
  auto conn = tdb.connect();
  conn->exec("INSERT INTO dzz007 VALUES (?, ?, ?, ?, ?)", {"01", "2026", "12", "记", 1});
  EXPECT_THROW(conn->exec("INSERT INTO dzz007 VALUES (?, ?, ?, ?, ?)", {"01", "2026", "12", "记", 2}),
               db::DbError);
  conn->exec("INSERT INTO dzz007 VALUES (?, ?, ?, ?, ?)", {"01", "2026", "11", "记", 1});
  conn->exec("INSERT INTO dzz007 VALUES (?, ?, ?, ?, ?)", {"02", "2026", "12", "记", 1});

  const char* vacant = "INSERT INTO dzz008 (cgsh, ckjn, ckjy, cpzz, npzh) VALUES (?, ?, ?, ?, ?)";
  conn->exec(vacant, {"01", "2026", "12", "记", 3});
  conn->exec(vacant, {"01", "2026", "12", "记", 7});
  EXPECT_THROW(conn->exec(vacant, {"01", "2026", "12", "记", 3}), db::DbError);
  EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM dzz008"), 2);

  const char* header = "INSERT INTO dzz0031 (cgsh, dpzrq, cpzz, npzh, dxtrq, czdr) VALUES (?, ?, ?, ?, ?, ?)";
  db::DateTime day = *db::DateTime::parse("2026-12-08");
  conn->exec(header, {"01", day, "记", 4, day, "001"});
  EXPECT_THROW(conn->exec(header, {"01", day, "记", 4, day, "002"}), db::DbError);
}

// A voucher number is given once per company, word and accounting period (calendar month): a
// second header with the same number later in the month is refused in both journals, the same
// number in another month, word or company is another voucher.
TEST_P(SchemaTest, VoucherNumbersAreUniqueInTheirPeriod) {
  test::TestDatabase tdb(GetParam());
  auto conn = tdb.connect();
  struct Journal {
    const char* header;
  } journals[] = {
      {"INSERT INTO dzz0031 (cgsh, dpzrq, cpzz, npzh) VALUES (?, ?, ?, ?)"},
      {"INSERT INTO dch002 (cgsh, dpzrq, cpzz, npzbh) VALUES (?, ?, ?, ?)"},
  };
  struct Header {
    const char* company;
    const char* when;
    const char* word;
    int number;
    bool accepted;
  } headers[] = {
      {"01", "2026-12-08 10:00:00", "记", 13, true},
      {"01", "2026-12-08 11:30:00", "记", 13, false},  // same day, another moment
      {"01", "2026-12-31 23:59:59", "记", 13, false},  // same month
      {"01", "2026-12-01 00:00:00", "记", 13, false},
      {"01", "2027-01-01 00:00:00", "记", 13, true},  // next period
      {"01", "2026-11-30 23:59:59", "记", 13, true},  // previous period
      {"01", "2026-12-08 11:30:00", "收", 13, true},  // another word
      {"02", "2026-12-08 11:30:00", "记", 13, true},  // another company
      {"01", "2026-12-08 11:30:00", "记", 14, true},
  };
  for (const auto& j : journals) {
    for (const auto& h : headers) {
      SCOPED_TRACE(std::string(j.header) + " " + h.when + " " + h.word + " " + std::to_string(h.number));
      std::vector<Value> values{h.company, *db::DateTime::parse(h.when), h.word, h.number};
      if (h.accepted)
        EXPECT_NO_THROW(conn->exec(j.header, values));
      else
        EXPECT_THROW(conn->exec(j.header, values), db::DbError);
    }
  }
  EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM dzz0031"), 6);
  EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM dch002"), 6);
}

// Stock rows with their part data: one row per stock record, kept when the part is missing;
// the part list has one row per part; the cost-revision figures are summed per part.
TEST_P(SchemaTest, ViewsGiveOneRowPerRecordOrPart) {
  test::TestDatabase tdb(GetParam());
  auto conn = tdb.connect();
  conn->exec(
      "INSERT INTO dbj002 (cgsh, ccph, ccpmc, cjldw, ccjh, ncgdj) VALUES ('01', 'P1', '刹车片', '套', 'M-1', 80)");
  conn->exec("INSERT INTO dbj002 (cgsh, ccph, ccpmc) VALUES ('01', 'P2', '火花塞')");  // never stocked
  conn->exec("INSERT INTO dbj002 (cgsh, ccph, ccpmc) VALUES ('02', 'P1', '别家刹车片')");
  const char* stock =
      "INSERT INTO dbj030 (cgsh, ckh, ccph, nkcsl, nsqsl, nykps, nsdsl, njcsl, ndj) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
  conn->exec(stock, {"01", "01", "P1", dec("10.5"), dec("1"), dec("2"), dec("0.5"), dec("1"), dec("12.34")});
  conn->exec(stock, {"01", "02", "P1", dec("4"), dec("0"), dec("0"), dec("0"), dec("0"), dec("12.34")});
  conn->exec(stock,
             {"01", "01", "P9", dec("0"), dec("0"), dec("3"), dec("0"), dec("0"), dec("5")});  // no part
  // Issues of P1 in warehouse 01 on two days, a later receipt, and a later issue elsewhere.
  const char* header = "INSERT INTO dbj028 (crcdh, cgsh, ckh, drq, clx) VALUES (?, ?, ?, ?, ?)";
  conn->exec(header, {"C1", "01", "01", *db::DateTime::parse("2026-03-01 13:00:00"), "C"});
  conn->exec(header, {"C2", "01", "01", *db::DateTime::parse("2026-05-02 14:30:00"), "C"});
  conn->exec(header, {"R1", "01", "01", *db::DateTime::parse("2026-06-01 08:00:00"), "R"});
  conn->exec(header, {"C3", "01", "02", *db::DateTime::parse("2026-07-01 09:00:00"), "C"});
  for (const char* doc : {"C1", "C2", "R1", "C3"})
    conn->exec("INSERT INTO dbj029 (crcdh, nhh, ccph, nsl) VALUES (?, 1, 'P1', 1)", {doc});

  auto c = conn->query("SELECT ckh, ccph, ccpmc, nkykc, je, dzhckrq, zzh FROM V_KCMX ORDER BY ccph, ckh");
  ASSERT_TRUE(c->next());
  EXPECT_EQ(c->value(1).as_text(), "P1");
  EXPECT_EQ(c->value(2).as_text(), "刹车片");
  EXPECT_EQ(dec(c->value(3)), dec("7.00"));         // 10.5 - 1 - 2 - 0.5
  EXPECT_EQ(dec(c->value(4), 4), dec("129.5700"));  // 12.34 * 10.5
  EXPECT_EQ(c->value(5).as_text(), "2026-05-02 14:30:00");
  EXPECT_EQ(c->value(6).as_text(), "M-1");
  ASSERT_TRUE(c->next());
  EXPECT_EQ(c->value(0).as_text(), "02");
  EXPECT_EQ(c->value(5).as_text(), "2026-07-01 09:00:00");
  ASSERT_TRUE(c->next());
  EXPECT_EQ(c->value(1).as_text(), "P9");
  EXPECT_TRUE(c->is_null(2));  // the part is missing: its data is empty, the record stays
  EXPECT_EQ(dec(c->value(3)), dec("-3.00"));
  EXPECT_TRUE(c->is_null(5));  // never issued
  EXPECT_FALSE(c->next());

  EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM v_bj060"), 3);
  EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM v_bj060 WHERE gsh = '01' AND cph = 'P2' AND cpmc = '火花塞'"),
            1);

  c = conn->query("SELECT ccph, nkcsl, nkykc, ndj, njcsl FROM v_bj902_001 WHERE cgsh = '01' ORDER BY ccph");
  ASSERT_TRUE(c->next());
  EXPECT_EQ(c->value(0).as_text(), "P1");
  EXPECT_EQ(dec(c->value(1)), dec("14.50"));
  EXPECT_EQ(dec(c->value(2)), dec("11.00"));
  EXPECT_EQ(dec(c->value(3)), dec("12.34"));
  EXPECT_EQ(dec(c->value(4)), dec("1.00"));
  ASSERT_TRUE(c->next());
  EXPECT_EQ(c->value(0).as_text(), "P9");
  EXPECT_FALSE(c->next());
}

// The adjustment form writes the location state as a number, the clearing form as the text
// '0'; both land as the same number, and either spelling finds it.
TEST_P(SchemaTest, LocationStateAcceptsNumbersAndText) {
  test::TestDatabase tdb(GetParam());
  auto conn = tdb.connect();
  conn->exec("INSERT INTO dbj005 (cgsh, ckh, ckqh, ckwh, lzt) VALUES ('01', '01', '01', 'A1', 1)");
  conn->exec("INSERT INTO dbj005 (cgsh, ckh, ckqh, ckwh, lzt) VALUES ('01', '01', '01', 'A2', '1')");
  const char* set = "UPDATE dbj005 SET lzt = ? WHERE cgsh = '01' AND ckwh = ?";
  struct Case {
    Value value;
    const char* location;
    int64_t expected;
  };
  const Case cases[] = {{Value(0), "A1", 0},   {Value(1), "A1", 1},   {Value("0"), "A1", 0},
                        {Value("0"), "A2", 0}, {Value("1"), "A2", 1}, {Value(int64_t{0}), "A2", 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.value.to_string() + " " + k.location);
    conn->exec(set, {k.value, k.location});
    EXPECT_EQ(scalar(*conn, "SELECT lzt FROM dbj005 WHERE ckwh = ?", {k.location}).as_integer(), k.expected);
  }
  conn->exec("UPDATE dbj005 SET lzt = '0' WHERE ckwh = 'A1'");
  EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM dbj005 WHERE lzt = 0"), 2);
  EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM dbj005 WHERE lzt = '0'"), 2);
  EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM dbj005 WHERE lzt = ?", {Value("0")}), 2);
}

// Documents with only their header and line columns exclude a stock record from the empty
// records, as the clearing list asks.
TEST_P(SchemaTest, DocumentsWithOnlyTheirKeyColumnsMarkRecords) {
  test::TestDatabase tdb(GetParam());
  auto conn = tdb.connect();
  conn->exec("INSERT INTO dbj030 (cgsh, ckh, ccph, ckqh, ckwh) VALUES ('01', '01', 'P1', '01', 'A1')");
  conn->exec("INSERT INTO dbj030 (cgsh, ckh, ccph, ckqh, ckwh) VALUES ('01', '01', 'P2', '01', 'A1')");
  conn->exec("INSERT INTO dbj030 (cgsh, ckh, ccph, ckqh, ckwh) VALUES ('01', '02', 'P1', '01', 'A1')");
  conn->exec("INSERT INTO dbj028 (crcdh, cgsh, ckh) VALUES ('D1', '01', '01')");
  conn->exec("INSERT INTO dbj029 (crcdh, ccph) VALUES ('D1', 'P1')");
  auto c = conn->query(
      "SELECT DISTINCT ckh, ccph FROM dbj030 WHERE nqcsl = 0 AND nbqrk = 0 AND nbqck = 0 AND nkcsl = 0 "
      "AND nsqsl = 0 AND ntzs = 0 AND nykps = 0 AND njcsl = 0 AND nsdsl = 0 AND cgsh = ? "
      "AND ccph || cgsh || ckh NOT IN (SELECT a.ccph || b.cgsh || b.ckh FROM dbj029 a, dbj028 b "
      "WHERE a.crcdh = b.crcdh AND b.cgsh = ?) ORDER BY ckh, ccph",
      {"01", "01"});
  std::vector<std::string> empty;
  while (c->next()) empty.push_back(c->value(0).as_text() + "/" + c->value(1).as_text());
  EXPECT_EQ(empty, (std::vector<std::string>{"01/P2", "02/P1"}));
}

TEST_P(SchemaTest, CreateDetectAndDrop) {
  test::TestDatabase tdb(GetParam(), /*with_schema=*/false);
  auto conn = tdb.connect();
  EXPECT_FALSE(schema::holds_data(*conn));

  // Created inside a transaction that is rolled back, nothing remains.
  conn->begin();
  schema::create_schema(*conn);
  conn->rollback();
  EXPECT_FALSE(schema::holds_data(*conn));

  schema::create_schema(*conn);
  EXPECT_TRUE(schema::holds_data(*conn));
  db::Catalog catalog = conn->load_catalog();
  for (const auto& t : schema::table_names()) EXPECT_TRUE(catalog.has_table(t)) << t;
  for (const auto& v : schema::view_names()) EXPECT_TRUE(catalog.has_table(v)) << v;
  // The script runs on an empty database only.
  EXPECT_THROW(schema::create_schema(*conn), db::DbError);
  EXPECT_TRUE(schema::holds_data(*conn));

  schema::drop_schema(*conn);
  EXPECT_FALSE(schema::holds_data(*conn));
  EXPECT_TRUE(conn->load_catalog().empty());
  schema::create_schema(*conn);
  EXPECT_TRUE(schema::holds_data(*conn));
}

// init refuses a target that holds the module's tables and leaves it alone; --force replaces
// them; a failed run leaves no new file behind.
TEST_P(SchemaTest, InitRefusesExistingDataUnlessForced) {
  test::TestDatabase tdb(GetParam());
  {
    auto conn = tdb.connect();
    conn->exec("INSERT INTO dbj003 (cgsh, ckh, ckmc) VALUES ('01', '01', '老库')");
  }
  schema::InitOptions plain;
  EXPECT_THROW(schema::initialize(tdb.target(), plain), schema::InitRefused);
  EXPECT_EQ(count(*tdb.connect(), "SELECT COUNT(*) FROM dbj003 WHERE ckmc = '老库'"), 1);

  // Bad demo options with --force: refused before anything is dropped.
  schema::InitOptions bad;
  bad.force = true;
  bad.demo = true;
  bad.demo_options.parts = 0;
  EXPECT_THROW(schema::initialize(tdb.target(), bad), std::invalid_argument);
  EXPECT_EQ(count(*tdb.connect(), "SELECT COUNT(*) FROM dbj003 WHERE ckmc = '老库'"), 1);

  schema::InitOptions force;
  force.force = true;
  auto conn = schema::initialize(tdb.target(), force);
  EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM dbj003"), 0);
  EXPECT_TRUE(schema::holds_data(*conn));
}

TEST(SchemaInit, SqliteFileIsCreatedAndFailuresLeaveNothing) {
  namespace fs = std::filesystem;
  fs::path folder = fs::temp_directory_path() / ("sparestock-init-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::string target = (folder / "new.db").string();

  schema::InitOptions bad;
  bad.demo = true;
  bad.demo_options.today = "2026-13-40";
  EXPECT_THROW(schema::initialize(target, bad), std::invalid_argument);
  EXPECT_FALSE(fs::exists(target));

  EXPECT_THROW(schema::initialize((folder / "missing" / "x.db").string(), {}), db::DbError);
  EXPECT_FALSE(fs::exists(folder / "missing"));

  auto conn = schema::initialize(target, {});
  EXPECT_TRUE(fs::exists(target));
  EXPECT_TRUE(schema::holds_data(*conn));
  conn.reset();
  fs::remove_all(folder);
}

TEST(SchemaInit, ShownTargetMasksPasswords) {
  EXPECT_EQ(schema::shown_target("postgresql://u:secret@host:5432/db"), "postgresql://u:***@host:5432/db");
  EXPECT_EQ(schema::shown_target("postgresql://u@host:5432/db"), "postgresql://u@host:5432/db");
  EXPECT_EQ(schema::shown_target("/tmp/a:b@c.db"), "/tmp/a:b@c.db");
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaTest, testing::ValuesIn(test::backends()), test::backend_name_of);

}  // namespace
}  // namespace sparestock
