// brevik-mkdb OUTPUT.mdb TABLE=FILE.csv [TABLE=FILE.csv ...]
//
// Writes a Jet 4 database holding one table per text table, in the order given.

#include <cstdio>
#include <string>
#include <vector>

#include "csv_table.h"
#include "jet_writer.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.mdb TABLE=FILE.csv [TABLE=FILE.csv ...]\n", argv[0]);
        return 2;
    }
    try {
        // Every table is read before the output is touched, so a malformed CSV file ends the run
        // with status 1 and writes no database.
        std::vector<brevik::jetwriter::TableData> tables;
        for (int i = 2; i < argc; ++i) {
            const std::string arg = argv[i];
            const size_t eq = arg.find('=');
            // The split is at the first equals sign, so a path may hold more of them: A=b=c.csv
            // gives table A from b=c.csv. An empty name or path is refused with status 2.
            if (eq == std::string::npos || eq == 0 || eq + 1 == arg.size()) {
                std::fprintf(stderr, "%s: \"%s\" is not TABLE=FILE.csv\n", argv[0], arg.c_str());
                return 2;
            }
            tables.push_back(brevik::jetwriter::ReadCsvTable(arg.substr(eq + 1), arg.substr(0, eq)));
        }
        brevik::jetwriter::WriteDatabase(argv[1], tables);
    } catch (const brevik::jetwriter::WriteError& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
