// Every map of the DMA cycle table, compared character by character with the table in position notation:
// "C 18-96/2" marks C at cycles 18, 20, ..., 96; first-scanline maps also carry I at cycle 0.
#include "video/dma_maps.h"
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Columns are width, fetch class, HSCROL value, the map of a mode line's first scanline and the
// map of its later scanlines. "any" stands for all eight HSCROL values, and "-" says that no later
// map exists. R has its regular places at cycles 25, 29, ..., 57 and moves when fetches hold them:
// in the row for normal, class 2, HSCROL 1, G takes 29, 37, 45 and 53, so R goes to 30, 38, 46 and
// 54.
const char *const Table = R"(
| narrow | 0 | any | C 26-88/2; G 29-91/2; R 25 90 | G 29-91/2; R 25 30-58/4 |
| narrow | 1 | any | C 26-86/4; G 29-89/4; R 25 31-59/4 | G 29-89/4; R 25 30-58/4 |
| narrow | 2 | any | G 28-84/8; R 25-57/4 | - |
| narrow | 3 | any | G 28-88/4; R 25-57/4 | - |
| narrow | 4 | any | G 28-90/2; R 25-57/4 | - |
| normal | 0 | 0 | C 18-96/2; G 21-99/2; R 98 | G 21-99/2; R 26-58/4 |
| normal | 0 | 1 | C 19-97/2; G 22-100/2; R 99 | G 22-100/2; R 25-57/4 |
| normal | 0 | 2 | C 20-98/2; G 23-101/2; R 100 | G 23-101/2; R 26-58/4 |
| normal | 0 | 3 | C 21-99/2; G 24-102/2; R 101 | G 24-102/2; R 25-57/4 |
| normal | 0 | 4 | C 22-100/2; G 25-103/2; R 102 | G 25-103/2; R 26-58/4 |
| normal | 0 | 5 | C 23-101/2; G 26-104/2; R 103 | G 26-104/2; R 25-57/4 |
| normal | 0 | 6 | C 24-102/2; G 27-105/2; R 25 104 | G 27-105/2; R 25 30-58/4 |
| normal | 0 | 7 | C 25-103/2; G 28-104/2; R 26 105 | G 28-104/2; R 25-57/4 |
| normal | 1 | 0 | C 18-94/4; G 21-97/4; R 27-59/4 | G 21-97/4; R 26-58/4 |
| normal | 1 | 1 | C 19-95/4; G 22-98/4; R 25-57/4 | G 22-98/4; R 25-57/4 |
| normal | 1 | 2 | C 20-96/4; G 23-99/4; R 25-57/4 | G 23-99/4; R 25-57/4 |
| normal | 1 | 3 | C 21-97/4; G 24-100/4; R 26-58/4 | G 24-100/4; R 25-57/4 |
| normal | 1 | 4 | C 22-98/4; G 25-101/4; R 27-59/4 | G 25-101/4; R 26-58/4 |
| normal | 1 | 5 | C 23-99/4; G 26-102/4; R 25-57/4 | G 26-102/4; R 25-57/4 |
| normal | 1 | 6 | C 24-100/4; G 27-103/4; R 25-57/4 | G 27-103/4; R 25-57/4 |
| normal | 1 | 7 | C 25-101/4; G 28-104/4; R 26-58/4 | G 28-104/4; R 25-57/4 |
| normal | 2 | 0 | G 20-92/8; R 25-57/4 | - |
| normal | 2 | 1 | G 21-93/8; R 25 30 33 38 41 46 49 54 57 | - |
| normal | 2 | 2 | G 22-94/8; R 25-57/4 | - |
| normal | 2 | 3 | G 23-95/8; R 25-57/4 | - |
| normal | 2 | 4 | G 24-96/8; R 25-57/4 | - |
| normal | 2 | 5 | G 25-97/8; R 26 29 34 37 42 45 50 53 58 | - |
| normal | 2 | 6 | G 26-98/8; R 25-57/4 | - |
| normal | 2 | 7 | G 27-99/8; R 25-57/4 | - |
| normal | 3 | 0 | G 20-96/4; R 25-57/4 | - |
| normal | 3 | 1 | G 21-97/4; R 26-58/4 | - |
| normal | 3 | 2 | G 22-98/4; R 25-57/4 | - |
| normal | 3 | 3 | G 23-99/4; R 25-57/4 | - |
| normal | 3 | 4 | G 24-100/4; R 25-57/4 | - |
| normal | 3 | 5 | G 25-101/4; R 26-58/4 | - |
| normal | 3 | 6 | G 26-102/4; R 25-57/4 | - |
| normal | 3 | 7 | G 27-103/4; R 25-57/4 | - |
| normal | 4 | 0 | G 20-98/2; R 25-57/4 | - |
| normal | 4 | 1 | G 21-99/2; R 26-58/4 | - |
| normal | 4 | 2 | G 22-100/2; R 25-57/4 | - |
| normal | 4 | 3 | G 23-101/2; R 26-58/4 | - |
| normal | 4 | 4 | G 24-102/2; R 25-57/4 | - |
| normal | 4 | 5 | G 25-103/2; R 26-58/4 | - |
| normal | 4 | 6 | G 26-104/2; R 25-57/4 | - |
| normal | 4 | 7 | G 27-105/2; R 25 30-58/4 | - |
| wide | 0 | 0 | C 10-104/2; G 13-105/2; R 106 | G 13-105/2; R 26-58/4 |
| wide | 0 | 1 | C 11-105/2; G 14-104/2; R 106 | G 14-104/2; R 25-57/4 |
| wide | 0 | 2 | C 12-104/2; G 15-105/2; R 106 | G 15-105/2; R 26-58/4 |
| wide | 0 | 3 | C 13-105/2; G 16-104/2; R 106; V 107 | G 16-104/2; R 25-57/4 |
| wide | 0 | 4 | C 14-104/2; G 17-105/2; R 106; V 108 | G 17-105/2; R 26-58/4 |
| wide | 0 | 5 | C 15-105/2; G 18-104/2; R 106; V 107 109 | G 18-104/2; R 25-57/4 |
| wide | 0 | 6 | C 16-104/2; G 19-105/2; R 106; V 108 110 | G 19-105/2; R 26-58/4 |
| wide | 0 | 7 | C 17-105/2; G 20-104/2; R 106; V 107-111/2 | G 20-104/2; R 25-57/4 |
| wide | 1 | 0 | C 10-102/4; G 13-105/4; R 27-59/4 | G 13-105/4; R 26-58/4 |
| wide | 1 | 1 | C 11-103/4; G 14-102/4; R 25-57/4 | G 14-102/4; R 25-57/4 |
| wide | 1 | 2 | C 12-104/4; G 15-103/4; R 25-57/4 | G 15-103/4; R 25-57/4 |
| wide | 1 | 3 | C 13-105/4; G 16-104/4; R 26-58/4 | G 16-104/4; R 25-57/4 |
| wide | 1 | 4 | C 14-102/4; G 17-105/4; R 27-59/4; V 106 | G 17-105/4; R 26-58/4 |
| wide | 1 | 5 | C 15-103/4; G 18-102/4; R 25-57/4; V 107 | G 18-102/4; R 25-57/4 |
| wide | 1 | 6 | C 16-104/4; G 19-103/4; R 25-57/4; V 108 | G 19-103/4; R 25-57/4 |
| wide | 1 | 7 | C 17-105/4; G 20-104/4; R 26-58/4; V 109 | G 20-104/4; R 25-57/4 |
| wide | 2 | 0 | G 12-100/8; R 25-57/4 | - |
| wide | 2 | 1 | G 13-101/8; R 25 30 33 38 41 46 49 54 57 | - |
| wide | 2 | 2 | G 14-102/8; R 25-57/4 | - |
| wide | 2 | 3 | G 15-103/8; R 25-57/4 | - |
| wide | 2 | 4 | G 16-104/8; R 25-57/4 | - |
| wide | 2 | 5 | G 17-105/8; R 26 29 34 37 42 45 50 53 58 | - |
| wide | 2 | 6 | G 18-98/8; R 25-57/4; V 106 | - |
| wide | 2 | 7 | G 19-99/8; R 25-57/4; V 107 | - |
| wide | 3 | 0 | G 12-104/4; R 25-57/4 | - |
| wide | 3 | 1 | G 13-105/4; R 26-58/4 | - |
| wide | 3 | 2 | G 14-102/4; R 25-57/4; V 106 | - |
| wide | 3 | 3 | G 15-103/4; R 25-57/4; V 107 | - |
| wide | 3 | 4 | G 16-104/4; R 25-57/4; V 108 | - |
| wide | 3 | 5 | G 17-105/4; R 26-58/4; V 109 | - |
| wide | 3 | 6 | G 18-102/4; R 25-57/4; V 106 110 | - |
| wide | 3 | 7 | G 19-103/4; R 25-57/4; V 107 111 | - |
| wide | 4 | 0 | G 12-106/2; R 25-57/4 | - |
| wide | 4 | 1 | G 13-105/2; R 26-58/4 | - |
| wide | 4 | 2 | G 14-104/2; R 25-57/4; V 106 | - |
| wide | 4 | 3 | G 15-105/2; R 26-58/4; V 107 | - |
| wide | 4 | 4 | G 16-104/2; R 25-57/4; V 106 108 | - |
| wide | 4 | 5 | G 17-105/2; R 26-58/4; V 107 109 | - |
| wide | 4 | 6 | G 18-104/2; R 25-57/4; V 106-110/2 | - |
| wide | 4 | 7 | G 19-105/2; R 26-58/4; V 107-111/2 | - |
)";

// Starts from a line of dots and writes the semicolon-separated parts from left to right, so a
// cycle named twice would keep the later letter. Positions must be below DmaMapLength, because the
// string is indexed directly and does not grow.
std::string Expand(const std::string &positions, bool first) {
    std::string map(DmaMapLength, '.');
    if (first) map[0] = 'I';
    std::stringstream parts(positions);
    std::string part;
    while (std::getline(parts, part, ';')) {
        std::stringstream words(part);
        std::string letter, token;
        // An empty part, such as one after a trailing semicolon, has no letter to read, and "-"
        // leaves the dots as they are.
        if (!(words >> letter) || letter == "-") continue;
        while (words >> token) {
            int from, to, step = 1;
            // A range needs its step to match all three numbers. Written as 25-57 it would match
            // only two, fall to the branch below and mark cycle 25 alone.
            if (sscanf(token.c_str(), "%d-%d/%d", &from, &to, &step) == 3) {
                // The end is inclusive: 30-58/4 marks 30, 34, ..., 58, which is eight cycles.
                for (int c = from; c <= to; c += step)
                    map[c] = letter[0];
            } else {
                // Single cycles and ranges may be mixed under one letter: "R 25 30-58/4" comes
                // here for 25 and takes the range branch for the rest.
                map[std::stoi(token)] = letter[0];
            }
        }
    }
    return map;
}

// Strips spaces only, and turns a cell of nothing but spaces into an empty string. For " any " b
// is 1 and e is 3, so three characters are kept.
std::string Trim(const std::string &s) {
    size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

} // namespace

TEST(DmaMapTable, EveryMapEqualsTheTable) {
    BuildDmaMaps();
    // Marks the entries that a row has vouched for, indexed like DmaMapTable by width, fetch class
    // and 2 * HSCROL, plus 1 for the later scanlines.
    bool seen[4][5][16] = {};
    std::stringstream rows(Table);
    std::string row;
    int checked = 0;
    while (std::getline(rows, row)) {
        // The raw string begins with a line break, so the first row read is empty.
        if (row.empty()) continue;
        std::vector<std::string> cells;
        // Dropping the leading bar makes the width the first cell instead of an empty one. The
        // closing bar adds no cell, since getline finds nothing after it.
        std::stringstream cellStream(row.substr(1));
        std::string cell;
        while (std::getline(cellStream, cell, '|'))
            cells.push_back(Trim(cell));
        ASSERT_GE(cells.size(), 5u) << row;
        // Index 0 has no name in the table, so it is never marked as seen and the sweep at the end
        // requires it to be empty.
        int width = cells[0] == "narrow" ? 1 : cells[0] == "normal" ? 2 : 3;
        int fetchClass = std::stoi(cells[1]);
        // An "any" row is checked against all eight columns, which must therefore hold identical
        // maps.
        int hFrom = cells[2] == "any" ? 0 : std::stoi(cells[2]);
        int hTo = cells[2] == "any" ? 7 : hFrom;
        for (int h = hFrom; h <= hTo; h++) {
            SCOPED_TRACE(row + " h=" + std::to_string(h));
            // The comparison includes the length, so a map with the right letters but extra or
            // absent dots at the end also fails.
            EXPECT_EQ(std::string(DmaMapTable[width][fetchClass][2 * h]), Expand(cells[3], true));
            seen[width][fetchClass][2 * h] = true;
            // Skipping "-" leaves the odd entry unmarked, which hands it to the sweep below. For
            // normal, class 2, HSCROL 3 that is DmaMapTable[2][2][7], and its first character must
            // be 0.
            if (cells[4] != "-") {
                EXPECT_EQ(std::string(DmaMapTable[width][fetchClass][2 * h + 1]), Expand(cells[4], false));
                seen[width][fetchClass][2 * h + 1] = true;
            }
            // Counts HSCROL columns, not rows or maps: the five narrow rows add 40, as do the 40
            // normal and the 40 wide rows.
            checked++;
        }
    }
    EXPECT_EQ(checked, 3 * 5 * 8); // every width, class and HSCROL column appears in the table
    // Entries the table does not list stay empty.
    for (int w = 0; w < 4; w++) {
        for (int c = 0; c < 5; c++) {
            for (int k = 0; k < 16; k++) {
                // This also catches a row entered twice in place of another. The count would still
                // be 120, but the column left out is unmarked, and its filled map fails here.
                if (!seen[w][c][k]) {
                    EXPECT_EQ(DmaMapTable[w][c][k][0], 0) << w << " " << c << " " << k;
                }
            }
        }
    }
}

// Checks the two maps that lie outside the table, then two rows written out in full, which do not
// depend on Expand reading the notation correctly.
TEST(DmaMapTable, BaseMapsAndTellingRows) {
    BuildDmaMaps();
    EXPECT_STREQ(RefreshOnlyMap, Expand("R 25-57/4", false).c_str());
    EXPECT_STREQ(InstructionFetchMap, Expand("R 25-57/4", true).c_str());
    // From cycle 20 to 97 C and G alternate without a gap, so none of the regular R places is
    // free. The single R lands at 98, between the G at 97 and the one at 99.
    EXPECT_STREQ(DmaMapTable[2][0][0], "I.................C.CGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCG"
                                       "CGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGCGRG..............");
    // Without C the even cycles are free. G holds the odd ones from 21 to 99, so R slips one cycle
    // from 25, 29, ..., 57 to 26, 30, ..., 58.
    EXPECT_STREQ(DmaMapTable[2][0][1], ".....................G.G.GRG.GRG.GRG.GRG.GRG.GRG.GRG.GRG.GRG"
                                       ".G.G.G.G.G.G.G.G.G.G.G.G.G.G.G.G.G.G.G.G..............");
    // Ties the literals to the constant: the last G is at cycle 99 and fourteen dots follow, which
    // gives 114 characters.
    EXPECT_EQ(strlen(RefreshOnlyMap), size_t(DmaMapLength));
}
