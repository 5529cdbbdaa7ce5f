# Prints a workbook's cells as openpyxl reads them, row by row, and a last line with the font
# names of the cells.
import sys

import re
import zipfile

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
fonts = set()
for sheet in book.worksheets:
    for row in sheet.iter_rows():
        cells = []
        for c in row:
            cells.append('' if c.value is None else str(c.value))
            if c.value is not None and c.font is not None and c.font.name:
                fonts.add(c.font.name)
        print('\t'.join(cells))
# The pieces of a rich string keep their fonts in the shared strings or in the sheet's own
# inline strings, which openpyxl does not report: read them from the package itself.
with zipfile.ZipFile(sys.argv[1]) as z:
    for name in z.namelist():
        if (name.endswith('sharedStrings.xml') or name.endswith('styles.xml')
                or name.startswith('xl/worksheets/')):
            xml = z.read(name).decode('utf-8')
            fonts.update(re.findall(r'<(?:rFont|name) val="([^"]+)"', xml))
print('FONTS:' + '|'.join(sorted(fonts)))
