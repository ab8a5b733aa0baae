#!/usr/bin/env python3
"""Builds each language's strings.xml workbook from plain tables.

Every tools/strings/<lang>/*.tsv holds lines "key<TAB>text" (UTF-8; blank
lines and lines starting with "#" are skipped). The tables of one language
are merged in file-name order into Resources/data/<lang>/strings.xml, the
spreadsheet workbook the string table reads: column 1 the key, column 2 the
text. A key given twice is an error, so two screens cannot fight over one
text. Re-running writes the same bytes.
"""
import pathlib
import sys
from xml.sax.saxutils import escape

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent

HEAD = ('<?xml version="1.0" encoding="utf-8"?>\n'
        '<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"'
        ' xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">\n'
        ' <ss:Worksheet ss:Name="strings">\n'
        '  <Table>\n')
TAIL = '  </Table>\n </ss:Worksheet>\n</Workbook>\n'


def cell(text):
    return '<Cell><Data ss:Type="String">%s</Data></Cell>' % escape(text)


def build(lang_dir):
    rows, seen = [], {}
    for table in sorted(lang_dir.glob('*.tsv')):
        for number, line in enumerate(table.read_text(encoding='utf-8').splitlines(), 1):
            if not line.strip() or line.startswith('#'):
                continue
            if '\t' not in line:
                sys.exit('%s:%d: no tab between key and text' % (table, number))
            key, text = line.split('\t', 1)
            if key in seen:
                sys.exit('%s:%d: key "%s" already given in %s' % (table, number, key, seen[key]))
            seen[key] = table.name
            # "\n" in a table stands for a line break inside the text.
            rows.append('   <Row>%s%s</Row>\n' % (cell(key), cell(text.replace('\\n', '\n'))))
    out = ROOT / 'Resources' / 'data' / lang_dir.name / 'strings.xml'
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(HEAD + ''.join(rows) + TAIL, encoding='utf-8')
    print('%s: %d texts' % (out.relative_to(ROOT), len(rows)))


def main():
    for lang_dir in sorted(p for p in HERE.iterdir() if p.is_dir()):
        build(lang_dir)


if __name__ == '__main__':
    main()
