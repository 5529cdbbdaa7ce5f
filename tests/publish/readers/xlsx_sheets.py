# Prints a workbook as openpyxl reads it, sheet by sheet: the sheet's name, its frozen cell, its
# filter's range and its paper code, then each row's cells, TAB-separated, a number as n:VALUE,
# a text as its text, an empty cell as nothing.
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
for sheet in book.worksheets:
    print('sheet ' + sheet.title)
    print('freeze ' + str(sheet.freeze_panes))
    print('filter ' + str(sheet.auto_filter.ref))
    print('paper ' + str(sheet.page_setup.paperSize))
    for row in sheet.iter_rows():
        cells = []
        for c in row:
            v = c.value
            if v is None:
                cells.append('')
            elif isinstance(v, (int, float)):
                cells.append('n:' + ('%d' % v if float(v).is_integer() else repr(v)))
            else:
                cells.append(str(v))
        print('\t'.join(cells).rstrip('\t'))
