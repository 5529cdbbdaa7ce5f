// Prints a table of an .mdb file as TSV through mdb-reader, a reader independent of libmdb:
//   node dump.mjs FILE TABLE   header line of column names, then one line per row
//   node dump.mjs FILE         the names of the user tables, one a line
// Output is UTF-8. NULL prints as an empty cell. Backslash, TAB, LF and CR inside a value
// print as \\ \t \n \r, the escapes of `mdb-export -e`, so that the two outputs compare.
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

function escapeCell(value) {
    if (value === null || value === undefined) return "";
    return String(value).replace(/[\\\t\n\r]/g, (c) =>
        ({ "\\": "\\\\", "\t": "\\t", "\n": "\\n", "\r": "\\r" })[c]);
}

const [file, tableName] = process.argv.slice(2);
if (!file) {
    process.stderr.write("usage: node dump.mjs FILE [TABLE]\n");
    process.exit(2);
}
try {
    const reader = new MDBReader(readFileSync(file));
    const lines = [];
    if (tableName === undefined) {
        lines.push(...reader.getTableNames());
    } else {
        const table = reader.getTable(tableName);
        const names = table.getColumnNames();
        lines.push(names.map(escapeCell).join("\t"));
        for (const row of table.getData()) lines.push(names.map((n) => escapeCell(row[n])).join("\t"));
    }
    process.stdout.write(lines.map((l) => l + "\n").join(""));
} catch (e) {
    process.stderr.write(`dump.mjs: ${e && e.message ? e.message : e}\n`);
    process.exit(1);
}
