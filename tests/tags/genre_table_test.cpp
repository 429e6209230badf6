// The genre table and the lookups between genre names and numbers.
#include "tags/genre_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Checks the table's contents first, then the lookup in each direction. The two treat a miss
// differently: an unknown name falls back to 12, "Other", while a number outside the table gives a
// null pointer.
TEST(GenreTable, HoldsDistinctNamesWithOnlyTheLastEmpty) {
    std::set<std::string> names(GenreTable.begin(), GenreTable.end());
    // The set merges equal names, so a repeated one would make it smaller than 149.
    EXPECT_EQ(names.size(), 149u);
    for (int i = 0; i < 148; ++i)
        EXPECT_STRNE(GenreTable[i], "") << i;
    EXPECT_STREQ(GenreTable[148], "");
    EXPECT_STREQ(GenreTable[0], "Blues");
    EXPECT_STREQ(GenreTable[67], "Psychadelic");
    EXPECT_STREQ(GenreTable[79], "Hard Rock");
    EXPECT_STREQ(GenreTable[80], "Folk");
    EXPECT_STREQ(GenreTable[133], "Negerpunk");
    EXPECT_STREQ(GenreTable[147], "SynthPop");
}

// Case and outer blanks count: "rock" and "Rock " both miss and give 12. Null is taken as the
// empty name, entry 148.
TEST(GenreTable, NameGivesFirstExactMatchElseOther) {
    struct Case {
        const char* name;
        int index;
    } cases[] = {
        {"Blues", 0},  {"Other", 12},  {"Rock", 17},          {"Hard Rock", 79}, {"SynthPop", 147},
        {"", 148},     {nullptr, 148}, {"other", 12},         {"rock", 12},      {"Rock ", 12},
        {" Rock", 12}, {"Polka!", 12}, {"No Such Genre", 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GenreIndexOfName(c.name), c.index) << (c.name ? c.name : "(null)");
    // Holds only while names are distinct, since the first match wins.
    for (int i = 0; i < GENRE_COUNT; ++i)
        EXPECT_EQ(GenreIndexOfName(GenreTable[i]), i);
}

// Leading blanks and trailing characters are tolerated, so " 17" and "17x" both give "Rock". A
// number too long for any integer type must give null, not wrap round to a valid entry.
TEST(GenreTable, NumberTextGivesNameOnlyFrom0To148) {
    struct Case {
        const char* number;
        const char* name; // null: no name
    } cases[] = {
        {"0", "Blues"},
        {"12", "Other"},
        {"147", "SynthPop"},
        {"148", ""},
        {" 17", "Rock"},
        {"17x", "Rock"},
        {"149", nullptr},
        {"254", nullptr},
        {"255", nullptr},
        {"-1", nullptr},
        {"99999999999999999999", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        PCSZ name = GenreNameOfNumber(c.number);
        // Entry 148 is an empty string, not null, so the two outcomes need separate checks.
        if (c.name)
            EXPECT_STREQ(name, c.name) << c.number;
        else
            EXPECT_EQ(name, nullptr) << (c.number ? c.number : "(null)");
    }
}
