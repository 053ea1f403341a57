// The nuclide table: names in the spellings labs write, half-lives with
// their units, and a site's files over the built-in values.
#include "calc/nuclides.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "calc/units.h"
#include "tests/calc/runcalc.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"

namespace {

// An input as typed and the name nuclideName must make of it; an empty optional means the text has
// to be refused.
struct NameCase {
    const char* text;
    std::optional<std::string> name;
};

// GoogleTest finds this by argument-dependent lookup and shows a failing case as its quoted text
// instead of the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* out) { *out << ::testing::PrintToString(std::string(c.text)); }

class NuclideName : public ::testing::TestWithParam<NameCase> {};

// Both sides are compared as optionals, so a text that should be refused fails the test if it
// yields a name, and the reverse.
TEST_P(NuclideName, IsTheTablesForm) { EXPECT_EQ(nuclideName(GetParam().text), GetParam().name); }

INSTANTIATE_TEST_SUITE_P(
    Spellings, NuclideName,
    ::testing::Values(NameCase{"P-32", "P-32"}, NameCase{"P32", "P-32"}, NameCase{"32P", "P-32"},
                      NameCase{"32-P", "P-32"}, NameCase{"p-32", "P-32"}, NameCase{"Phosphorus-32", "P-32"},
                      NameCase{"phosphorus 32", "P-32"}, NameCase{"Tc-99m", "Tc-99m"}, NameCase{"99mTc", "Tc-99m"},
                      NameCase{"tc99m", "Tc-99m"}, NameCase{"99Mo", "Mo-99"}, NameCase{"28Mg", "Mg-28"},
                      NameCase{"Caesium-137", "Cs-137"}, NameCase{"I_131", "I-131"}, NameCase{"Sm-153", "Sm-153"},
                      // No element, no mass, or something after them.
                      NameCase{"P", std::nullopt}, NameCase{"32", std::nullopt}, NameCase{"Xx-32", std::nullopt},
                      NameCase{"P-32x", std::nullopt}, NameCase{"P-032", std::nullopt}, NameCase{"", std::nullopt}));

TEST(NuclideTable, HoldsEveryNuclideALabUsesWithItsSource) {
    // Built with no files given, so each entry the loop looks up must still carry the origin
    // "built-in".
    const NuclideTable table;
    for (const char* name :
         {"H-3",    "C-14",   "Na-22",  "Na-24",  "P-32",   "P-33",   "S-35",   "Ca-45",  "Cr-51",  "Mn-54", "Fe-55",
          "Fe-59",  "Co-57",  "Co-60",  "Ni-63",  "Cu-64",  "Zn-65",  "Ga-67",  "Ga-68",  "F-18",   "Rb-86", "Sr-89",
          "Sr-90",  "Y-90",   "Zr-89",  "Mo-99",  "Tc-99m", "Cd-109", "In-111", "I-123",  "I-125",  "I-131", "Xe-133",
          "Ba-133", "Cs-137", "Lu-177", "Ir-192", "Tl-201", "Po-210", "Ra-223", "Ra-226", "Ac-225", "Am-241"}) {
        const Nuclide* nuclide = table.find(name);
        // Fatal, because the lines below go through the pointer.
        ASSERT_NE(nuclide, nullptr) << name;
        EXPECT_EQ(nuclide->name, name);
        EXPECT_GT(nuclide->uncertainty, 0) << name;
        // The uncertainty has to stay under 2% of the half-life. Both are in the entry's own unit,
        // so nothing is converted: for H-3, 0.02 y against 12.32 / 50 = 0.2464 y.
        EXPECT_LT(nuclide->uncertainty, nuclide->halfLife / 50) << name;
        EXPECT_NE(nuclide->source.find("ENSDF"), std::string::npos) << name;
        EXPECT_EQ(nuclide->origin, "built-in");
    }
    // The lookup takes the long spelling as well as the table's own form.
    EXPECT_EQ(table.find("Phosphorus-32")->halfLife, 14.268);
    // Tc-99m is kept in hours and Cs-137 in years, and halfLifeDays converts them. The comparison
    // is exact, so the expected values are written as the same arithmetic: 30.08 years at 365.2422
    // days each is about 10986.485 days.
    EXPECT_EQ(halfLifeDays(*table.find("Tc-99m")), 6.0067 / 24);
    EXPECT_EQ(halfLifeDays(*table.find("Cs-137")), 30.08 * 365.2422);
}

// A typed half-life, the days it stands for, and the complaint it must raise. An empty problem
// means the text is accepted; a refused one must leave the days at 0.
struct HalfLifeCase {
    const char* text;
    double days;
    std::string problem;
};

void PrintTo(const HalfLifeCase& c, std::ostream* out) { *out << ::testing::PrintToString(std::string(c.text)); }

class TypedHalfLives : public ::testing::TestWithParam<HalfLifeCase> {};

TEST_P(TypedHalfLives, AreDaysInTheirUnit) {
    const TypedHalfLife typed = readHalfLife(GetParam().text);
    EXPECT_EQ(typed.problem, GetParam().problem);
    // Exact equality, which is why the cases spell out the conversion, as in 6.0067 / 24, and not
    // a rounded result.
    EXPECT_EQ(typed.days, GetParam().days);
}

// A number without a unit counts as days, and blanks around the text or before the unit are
// allowed. A readable number with an unknown unit gets a different message from text with no
// readable number; a decimal comma belongs to the second kind.
INSTANTIATE_TEST_SUITE_P(Units, TypedHalfLives,
                         ::testing::Values(HalfLifeCase{"8.02d", 8.02, ""}, HalfLifeCase{"8.02", 8.02, ""},
                                           HalfLifeCase{"6.0067h", 6.0067 / 24, ""},
                                           HalfLifeCase{"109.77min", 109.77 / 1440, ""},
                                           HalfLifeCase{"12.32y", 12.32 * 365.2422, ""},
                                           HalfLifeCase{" 30 s ", 30.0 / 86400, ""},
                                           HalfLifeCase{"8.02w", 0, "'8.02w': the unit is none of s, min, h, d, y"},
                                           HalfLifeCase{"d", 0, "'d' is not a number"},
                                           HalfLifeCase{"8,02d", 0, "'8,02d' is not a number"}));

TEST(ActivityUnits, AreTheirBecquerelsInTheCaseFormsPeopleType) {
    EXPECT_EQ(becquerelsPer("Ci"), 3.7e10);
    EXPECT_EQ(becquerelsPer("mCi"), 3.7e7);
    // Case is ignored here, so the M before CI is milli, whereas the one in MBq below is mega.
    EXPECT_EQ(becquerelsPer("MCI"), 3.7e7);
    EXPECT_EQ(becquerelsPer("uCi"), 3.7e4);
    // The micro sign in its two UTF-8 bytes. The literal is split because C is a hexadecimal digit
    // and would otherwise be taken into the \xb5 escape.
    EXPECT_EQ(becquerelsPer("\xc2\xb5"
                            "Ci"),
              3.7e4);
    EXPECT_EQ(becquerelsPer("pCi"), 3.7e10 / 1e12);
    EXPECT_EQ(becquerelsPer("MBq"), 1e6);
    EXPECT_EQ(becquerelsPer("dpm"), 1.0 / 60);
    EXPECT_EQ(becquerelsPer("DPS"), 1);
    // The whole text has to be a unit; a known one followed by more words gives no value.
    EXPECT_EQ(becquerelsPer("mCi, corrected"), std::nullopt);
    EXPECT_EQ(becquerelsPer("vials"), std::nullopt);
}

TEST(SiteNuclides, OverrideTheBuiltInOnesLaterFilesLastAndAreListedWithTheirSource) {
    const TempDirectory dir;
    std::filesystem::create_directories(dir.path + "/config/nuclivo");
    writeFile(dir.path + "/config/nuclivo/nuclides.csv",
              "name,half_life,unit,source\nP-32,14.3,d,Radiation Safety Manual 2025\nSm-153,46.284,h,site\n");
    writeFile(dir.path + "/extra.csv", "32P,14.29,d,the later file\n");
    // The script runs inside the temporary directory, so $PWD/config is the folder made above and
    // the user's own configuration stays out of the test.
    const CalcRun list = runCalcScript(
        dir.path, "XDG_CONFIG_HOME=\"$PWD/config\" \"$NUCLIVO\" calc --nuclides extra.csv --list-nuclides");
    EXPECT_EQ(list.status, 0) << list.errors;
    const auto records = csvRecords(list.output);
    // One header, the 43 nuclides named in the table test and the added Sm-153 make 45 records.
    // Fatal, because fixed positions are read next.
    ASSERT_GT(records.size(), 44u);
    EXPECT_EQ(records[0], (std::vector<std::string>{"name", "half_life", "uncertainty", "unit", "half_life_days",
                                                    "source", "from"}));
    EXPECT_EQ(records[1], (std::vector<std::string>{"H-3", "12.32", "0.02", "y", "4499.783904000001",
                                                    "ENSDF, NNDC NuDat 3 (2024)", "built-in"}));
    // An override keeps the nuclide's place in the list and its usual name, although the file
    // wrote 32P. The uncertainty is blank since the file gives none; the built-in one doesn't
    // carry over.
    EXPECT_EQ(records[5],
              (std::vector<std::string>{"P-32", "14.29", "", "d", "14.29", "the later file", "extra.csv line 1"}));
    // A nuclide the built-in table lacks is added at the end: 46.284 h / 24 gives the days,
    // printed with all the digits of the double.
    EXPECT_EQ(records.back(), (std::vector<std::string>{"Sm-153", "46.284", "", "h", "1.9284999999999999", "site",
                                                        dir.path + "/config/nuclivo/nuclides.csv line 3"}));
    // This run has no --nuclides, so sm153 can only come from the configuration directory's file.
    const CalcRun used = runCalcScript(dir.path,
                                       "XDG_CONFIG_HOME=\"$PWD/config\" \"$NUCLIVO\" calc --isotope sm153 --activity 8"
                                       " --days 3.857 --format json");
    EXPECT_NE(used.output.find(R"("half_life_days":1.9284999999999999,)"), std::string::npos) << used.output;
}

// Bad rows are errors, not rows to skip: the run ends with status 1 and names the file and line.
TEST(SiteNuclides, ARowThatCannotBeReadStopsTheRunWithTheFileAndLine) {
    const TempDirectory dir;
    writeFile(dir.path + "/bad.csv", "P-32,14.3,d,ok\nP-32,fast,d,no\n");
    writeFile(dir.path + "/unit.csv", "P-32,14.3,weeks,no\n");
    writeFile(dir.path + "/name.csv", "Unobtainium,14.3,d,no\n");
    for (const auto& [file, message] :
         {std::pair<std::string, std::string>{"bad.csv", "bad.csv line 2: 'fast' is no half-life above 0"},
          {"unit.csv", "unit.csv line 1: 'weeks' is none of the units s, min, h, d, y"},
          {"name.csv", "name.csv line 1: 'Unobtainium' names no nuclide"},
          {"none.csv", "cannot read none.csv: No such file or directory"}}) {
        const CalcRun run = runCalcBinary(dir.path, {"--nuclides", file, "--list-nuclides"});
        EXPECT_EQ(run.status, 1) << file;
        // Nothing may reach standard output, not even the part of the list that could have been
        // read.
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, "nuclivo calc: " + message + "\n");
    }
}

}  // namespace

namespace {

// Calls the completion function the way bash does: the words typed go in COMP_WORDS, the index of
// the one being completed in COMP_CWORD, and the offers come back in COMPREPLY. COMP_CWORD stays 3
// for the second call, because both lines have the partial word in fourth place.
TEST(NuclideCompletion, OffersTheKeysAndTheTablesNames) {
    if (!commandWorks("bash --version")) GTEST_SKIP() << "no bash";
    const TempDirectory dir;
    // The single quotes leave $NUCLIVO for the inner bash to expand; it can, since runCalcScript
    // puts the variable in the environment. --norc keeps the user's startup file out.
    const CalcRun run = runCalcScript(
        dir.path, "bash --norc -c 'source \"" NUCLIVO_SOURCE_DIR
                  "/share/bash-completion/completions/nuclivo\"; COMP_WORDS=(\"$NUCLIVO\" calc --isotope Tc);"
                  " COMP_CWORD=3; _nuclivo; echo \"${COMPREPLY[*]}\"; COMP_WORDS=(\"$NUCLIVO\" calc --law e);"
                  " _nuclivo; echo \"${COMPREPLY[*]}\"'");
    EXPECT_EQ(run.output, "Tc-99m\nexact\n") << run.errors;
}

}  // namespace
