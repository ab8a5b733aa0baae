#!/usr/bin/env python3
"""Checks the game's data against what the data itself and the code ask of it.

    check_data.py RESOURCES [--code NAMES]

Three kinds of name are followed:
- text keys: every key a window file, pack, level tile, tip, trophy, shop
  item, tutorial step or effects file names, and every key the code looks up
  itself, has a row in every language's data/<lang>/strings.xml;
- windows: every window the code opens by name, and every window file the
  scenes file names, is a window of the scenes file or a tutorial step;
- resources: every resource name a data file gives (pictures, fonts,
  sounds, XML files) resolves to a file as the resource manager looks it up,
  and every font and sound name is one the fonts file and sound bank define;
- pack tiles: the closed cover of each normal pack's tile says how the pack
  opens in these editions: with stars opening no pack ("pack_logic_stars"
  0 in every edition), no star picture and no star count (no
  "gui_required" label, which the packs screen fills with
  "condition_to_pass"), and a locked pack's price as a label drawn as it
  stands; with stars opening packs, a "gui_required" label on the cover.

- level sizes: each pair of a level file's "settings" lies in the range
  the code gives it, and the whole board on the code's canvas.

NAMES is a file of lines "window NAME", "key NAME", "trophy NAME",
"sound NAME", "size ATTRIBUTE MIN MAX MIN MAX" and "canvas WIDTH HEIGHT",
which the test writes from the code's own lists (the window names, the text
keys, the trophies the code tests by name, the sounds it plays, and the
level size rule of game/gameplay/LevelSizes.h).

It prints the count of each kind, then what is missing, file by file, and
exits with 1 when anything is missing (2 on a file it cannot read).
"""
import argparse
import collections
import pathlib
import re
import struct
import sys
import xml.etree.ElementTree as ET

# What the code deliberately does without; each is skipped with its reason.
ALLOWED_MISSING_WINDOWS = {
    'Stars': 'a menu bar this edition has none of; the menu bar calls skip a window that is absent',
    'Confirm_SecondChance': 'the second chance is sold for real money only: without the window a lost level '
                            'asks to play again',
    'Confirm_SecondChanceBuy': 'opened only from Confirm_SecondChance',
    'purchase_success': 'shown only after a real-money purchase; this edition sells none',
    'purchase_fail': 'shown only after a real-money purchase; this edition sells none',
    'Confirm_Buy_Item': 'a name of the window list that no code opens',
    'Confirm_Skip_Tutorial': 'a name of the window list that no code opens',
}
ALLOWED_MISSING_KEYS = {}

# A label's text is a key when it is one word of letters, digits and "_";
# anything else ("0", "+", "1/3") is drawn as it is.
KEY_WORD = re.compile(r'^(?=.*[A-Za-z])[A-Za-z0-9_]+$')

# Attributes that give a resource name (a file, looked up by the manager).
FILE_ATTRIBUTES = ('TEXTURE', 'FONT', 'FONT_TEXTURE', 'texture', 'FILE', 'xml', 'path')


class Check:
    def __init__(self, root):
        self.root = root
        self.counts = collections.Counter()
        self.missing = collections.defaultdict(list)  # file -> lines
        self.missing_count = collections.Counter()
        self.allowed = []
        self.languages = {}  # lang -> set of keys
        self.key_uses = collections.defaultdict(set)  # key -> files naming it
        self.scene_windows = {}  # window name -> file
        self.tutorial_steps = set()
        self.mounted = set()
        self.plain_names = set()
        self.font_names = set()
        self.sound_names = set()
        self.trophy_names = set()
        self.store_names = set()

    # ---- reporting -----------------------------------------------------------

    def miss(self, category, where, text):
        self.missing[where].append('%s: %s' % (category, text))
        self.missing_count[category] += 1

    def rel(self, path):
        return str(path.relative_to(self.root))

    # ---- reading ---------------------------------------------------------------

    def parse(self, path):
        try:
            return ET.parse(path).getroot()
        except (ET.ParseError, OSError) as error:
            sys.stderr.write('%s: cannot read: %s\n' % (path, error))
            sys.exit(2)

    def file_of(self, name):
        """The file a resource name stands for, or None. "folder file" is
        the file in that folder; a plain name is looked up in every mounted
        folder."""
        if not name:
            return None
        parts = name.split(' ')
        if len(parts) == 2 and parts[0] and parts[1]:
            path = self.root / parts[0] / parts[1]
            if parts[0] in self.mounted and path.is_file():
                return path
            return None
        if len(parts) == 1 and name in self.plain_names:
            return name
        return None

    def mount(self):
        # The folders the game mounts: the Resources folder, "data", every
        # folder below data/share, and each pack's folder with its "main",
        # "image" and tutorial step folders.
        folders = [pathlib.Path(''), pathlib.Path('data')]
        share = self.root / 'data' / 'share'
        folders += [p.relative_to(self.root) for p in sorted(share.rglob('*')) if p.is_dir()]
        for pack in sorted(p for p in self.root.iterdir() if p.is_dir() and p.name != 'data'):
            rel = pack.relative_to(self.root)
            folders += [rel, rel / 'main', rel / 'image']
            tutorial = pack / 'tutorial'
            if tutorial.is_dir():
                folders += [p.relative_to(self.root) for p in sorted(tutorial.iterdir()) if p.is_dir()]
        for folder in folders:
            path = self.root / folder
            if not path.is_dir():
                continue
            self.mounted.add(folder.as_posix() if str(folder) != '.' else '')
            self.plain_names.update(p.name for p in path.iterdir() if p.is_file())

    def read_languages(self):
        for strings in sorted((self.root / 'data').glob('*/strings.xml')):
            root = self.parse(strings)
            keys = set()
            for row in root.iter():
                if not row.tag.endswith('Row'):
                    continue
                cells = [c for c in row if c.tag.endswith('Cell')]
                if cells:
                    data = [d for d in cells[0].iter() if d.tag.endswith('Data')]
                    if data and data[0].text:
                        keys.add(data[0].text)
            self.languages[strings.parent.name] = keys

    # ---- what the data names ---------------------------------------------------

    def use_key(self, key, where):
        self.key_uses[key].add(where)

    def use_file(self, name, where, what):
        self.counts['resources'] += 1
        if self.file_of(name) is None:
            self.miss('resources', where, '%s "%s" is no file' % (what, name))

    def walk_widgets(self, root, where):
        for el in root.iter():
            if el.tag == 'WLABEL':
                text = el.get('TEXT', '')
                if KEY_WORD.match(text):
                    self.use_key(text, where)
            for attribute in FILE_ATTRIBUTES:
                value = el.get(attribute)
                if value:
                    self.use_file(value, where, attribute)
            if el.tag == 'background' and el.text and el.text.strip():
                self.use_file(el.text.strip(), where, 'background')
            if el.get('fntName'):
                self.counts['resources'] += 1
                if el.get('fntName') not in self.font_names:
                    self.miss('resources', where, 'font "%s" is not in the fonts file' % el.get('fntName'))
            if el.tag == 'item' and el.get('sound'):
                self.counts['resources'] += 1
                if el.get('sound') not in self.sound_names:
                    self.miss('resources', where, 'sound "%s" is not in the sound bank' % el.get('sound'))

    def read_fonts_and_sounds(self):
        for fonts in self.root.rglob('fonts.xml'):
            for font in self.parse(fonts).iter('font'):
                self.font_names.add(font.get('name'))
        sound = self.root / 'data/share/main/other/sound.xml'
        if sound.is_file():
            for entry in self.parse(sound).iter('entry'):
                self.sound_names.add(entry.get('name'))

    def read_scenes(self, scenes_name):
        scenes = self.file_of(scenes_name)
        if scenes is None:
            self.miss('resources', 'editions', 'scenes file "%s" is no file' % scenes_name)
            return
        where = self.rel(scenes)
        for scene in self.parse(scenes).iter('scene'):
            name = scene.get('file', '')
            self.counts['windows'] += 1
            path = self.file_of(name)
            if path is None:
                self.miss('windows', where, 'window file "%s" is no file' % name)
                continue
            window = self.parse(path)
            self.scene_windows[window.get('_name')] = self.rel(path)

    def check_files(self):
        other = 'data/share/main/other'
        editions = self.parse(self.root / other / 'editions.xml')
        settings = {}
        for edition in editions.iter('edition'):
            for param in edition.iter('param'):
                settings[param.get('key')] = param.get('value', '')
        for key in ('gameplay', 'player', 'trophies', 'scenes', 'store', 'inapp', 'ad', 'leaderboard'):
            if settings.get(key):
                self.use_file(settings[key], 'editions.xml', key)
        self.read_scenes(settings.get('scenes', ''))
        self.check_pack_tiles(editions)

        gameplay = self.file_of(settings.get('gameplay', ''))
        if gameplay is not None:
            for param in self.parse(gameplay).iter('param'):
                self.use_file(param.get('value', ''), self.rel(gameplay), param.get('key'))

        trophies = self.file_of(settings.get('trophies', ''))
        if trophies is not None:
            for trophy in self.parse(trophies).iter('trophy'):
                self.trophy_names.add(trophy.get('name'))
                for attribute in ('name', 'desc'):
                    self.use_key(trophy.get(attribute, ''), self.rel(trophies))
        store = self.file_of(settings.get('store', ''))
        if store is not None:
            for item in self.parse(store).iter('item'):
                self.store_names.add(item.get('name'))
                self.use_key(item.get('name', ''), self.rel(store))
                if item.get('annotation'):
                    self.use_key(item.get('annotation'), self.rel(store))

        # Every XML file: its widgets, pictures, fonts and sounds, and the
        # text keys of settings that hold them.
        for path in sorted(self.root.rglob('*.xml')):
            if path.name == 'strings.xml':
                continue
            where = self.rel(path)
            root = self.parse(path)
            self.walk_widgets(root, where)
            if root.tag == 'window' and root.get('_type') == 'TWindow_TutorialStep':
                self.tutorial_steps.add(root.get('_name'))
            for param in root.iter('param'):
                key, value = param.get('key', ''), param.get('value', '')
                if key == 'title' or (root.get('_type') == 'TWindow_GameStart' and key.isdigit()):
                    self.use_key(value, where)  # pack and level titles, the start screen's tips
                elif key == 'trophy':
                    self.counts['trophies'] += 1
                    if value not in self.trophy_names:
                        self.miss('trophies', where, 'trophy "%s" is not in the trophies file' % value)
                elif key == 'background' and value:
                    self.use_file(value, where, 'background')
            if root.tag == 'effects':
                for text in root.iter('text'):
                    self.use_key(text.get('value', ''), where)
            if path.name == 'shop_pages.xml':
                for item in root.iter('item'):
                    self.counts['shop'] += 1
                    if item.get('type') not in self.store_names:
                        self.miss('shop', where, 'tile of "%s", which the store does not sell' % item.get('type'))

    def check_pack_tiles(self, editions):
        """The closed cover of every normal pack tile against the opening rule
        of the editions."""
        # Each record adds to the ones before it; an edition may be any of them.
        merged, star_rule = {}, False
        for edition in editions.iter('edition'):
            for param in edition.iter('param'):
                merged[param.get('key')] = param.get('value', '')
            star_rule = star_rule or to_int(merged.get('pack_logic_stars', '0')) != 0
        pack_item = merged.get('pack_item', 'pack.xml')
        # The catalogue's normal packs: folders beginning with "pack".
        for folder in sorted(p for p in self.root.iterdir() if p.is_dir()):
            if folder.name.startswith('tutorial') or not folder.name.startswith('pack'):
                continue
            path = folder / 'main' / pack_item
            if not path.is_file():
                continue
            where = self.rel(path)
            self.counts['pack tiles'] += 1
            root = self.parse(path)
            props = {p.get('key'): p.get('value', '') for p in root.findall('./property/param')}
            by_id = {el.get('ID'): el for el in root.iter() if el.get('ID') is not None}
            cover = by_id.get(props.get('gui_close'))
            if cover is None:
                self.miss('pack tiles', where, 'no closed cover: "gui_close" names no widget of the tile')
                continue
            labels = [el for el in cover.iter('WLABEL')]
            required = by_id.get(props.get('gui_required'))
            required = required if required is not None and required.tag == 'WLABEL' else None
            condition, price = props.get('condition_to_pass', ''), props.get('price', '')
            if star_rule:
                if required is None or required not in labels:
                    self.miss('pack tiles', where, 'stars open packs, but the closed cover has no "gui_required" '
                              'label to show the stars needed')
                continue
            if required is not None:
                self.miss('pack tiles', where, 'label %s ("gui_required") would show the %s stars of '
                          '"condition_to_pass", but stars open no pack' % (required.get('ID'), condition))
            for el in cover.iter('IMAGE'):
                if 'star' in el.get('TEXTURE', ''):
                    self.miss('pack tiles', where, 'the closed cover shows the star picture "%s", but stars open '
                              'no pack' % el.get('TEXTURE'))
            for el in labels:
                if condition and condition != price and el.get('TEXT') == condition:
                    self.miss('pack tiles', where, 'the closed cover shows "condition_to_pass" %s, but stars '
                              'open no pack' % condition)
            # "1", not "true": the lock is read through the number form.
            if to_int(props.get('is_lock', '0')) != 0:
                shown = [el for el in labels if el.get('TEXT') == price]
                if not shown:
                    self.miss('pack tiles', where, 'the closed cover of a locked pack does not show its price %s'
                              % price)
                for el in shown:
                    for lang, keys in sorted(self.languages.items()):
                        if price in keys:
                            self.miss('pack tiles', where, 'the price label\'s text "%s" is a key of %s/strings.xml, '
                                      'so another text shows' % (price, lang))

    def check_code(self, names):
        for kind, name in names:
            if kind == 'window':
                self.counts['windows'] += 1
                if name in self.scene_windows or name in self.tutorial_steps:
                    continue
                if name in ALLOWED_MISSING_WINDOWS:
                    self.allowed.append('window "%s": %s' % (name, ALLOWED_MISSING_WINDOWS[name]))
                    continue
                self.miss('windows', 'code', 'window "%s" is in no window file of the scenes file' % name)
            elif kind == 'key':
                self.use_key(name, 'code')
            elif kind == 'sound':
                self.counts['resources'] += 1
                if name not in self.sound_names:
                    self.miss('resources', 'code', 'sound "%s" is not in the sound bank' % name)
            elif kind == 'trophy':
                self.counts['trophies'] += 1
                self.use_key(name, 'code')
                if name not in self.trophy_names:
                    self.miss('trophies', 'code', 'trophy "%s" is not in the trophies file' % name)

    def check_level_sizes(self, names):
        """Every level file against the code's size rule, read as the code
        reads it: the first fault of each file."""
        rules = [(name.split()[0], [int(v) for v in name.split()[1:5]]) for kind, name in names if kind == 'size']
        canvas = [[int(v) for v in name.split()[:2]] for kind, name in names if kind == 'canvas']
        if not rules or not canvas:
            return
        for path in sorted(self.root.rglob('*.xml')):
            root = self.parse(path)
            if root.find('gElements') is None:
                continue
            self.counts['level sizes'] += 1
            fault = level_size_fault(root.find('settings'), rules, canvas[0])
            if fault:
                self.miss('level sizes', self.rel(path), fault)

    def check_keys(self):
        if not self.languages:
            self.miss('text keys', 'data', 'no data/<language>/strings.xml')
        for key in sorted(self.key_uses):
            if not key:
                continue
            for lang, keys in sorted(self.languages.items()):
                self.counts['text keys'] += 1
                if key in keys:
                    continue
                if key in ALLOWED_MISSING_KEYS:
                    self.allowed.append('key "%s": %s' % (key, ALLOWED_MISSING_KEYS[key]))
                    continue
                for where in sorted(self.key_uses[key]):
                    self.miss('text keys', where, 'key "%s" has no row in %s/strings.xml' % (key, lang))

    def report(self):
        print('data check of %s' % self.root)
        for category in ('text keys', 'windows', 'resources', 'trophies', 'shop', 'pack tiles', 'level sizes'):
            print('  %-10s %5d checked, %d missing' % (category, self.counts[category], self.missing_count[category]))
        for line in sorted(set(self.allowed)):
            print('  allowed: %s' % line)
        if not self.missing:
            print('nothing missing')
            return 0
        print('missing, file by file:')
        for where in sorted(self.missing):
            print('  %s' % where)
            for line in self.missing[where]:
                print('    %s' % line)
        return 1


def to_int(text):
    """A number property as the code reads it: its leading decimal digits,
    0 when there are none ("true" counts as 0)."""
    match = re.match(r'\s*[-+]?\d+', text or '')
    return int(match.group()) if match else 0


def level_int(piece):
    """A piece of a pair as the code reads it: its leading decimal number
    (0 when there is none), held to the int32 range."""
    match = re.match(r'[ \t\n\v\f\r]*[-+]?[0-9]+', piece)
    value = int(match.group()) if match else 0
    return max(-2 ** 31, min(2 ** 31 - 1, value))


def level_float(piece):
    """The board centre's piece as the code reads it: its leading decimal,
    "inf" or "nan" number, as a 32-bit float."""
    match = re.match(r'[ \t\n\v\f\r]*[-+]?(inf(inity)?|nan|([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?)',
                     piece, re.IGNORECASE)
    value = float(match.group()) if match else 0.0
    try:
        return struct.unpack('f', struct.pack('f', value))[0]
    except OverflowError:
        return float('inf') if value > 0 else float('-inf')


def value_text(value):
    """A read value as the code shows it: whole numbers in full."""
    if value == value and abs(value) != float('inf') and int(value) == value and -2 ** 31 <= value < 2 ** 31:
        return str(int(value))
    return '%g' % value


def level_size_fault(settings, rules, canvas):
    """The code's first fault with a level's sizes, as its line words it;
    None when they keep the rule."""
    if settings is None:
        return 'no "settings"'
    values = {}
    for name in ('elSize', 'grid', 'block', 'shiftBlock', 'position'):
        text = settings.get(name)
        if text is None:
            return 'no "%s"' % name
        pieces = text.split(' ')
        read = level_float if name == 'position' else level_int
        values[name] = (read(pieces[0]), read(pieces[1])) if len(pieces) >= 2 else (0, 0)
    for name, (min1, max1, min2, max2) in rules:
        if name not in values:
            return 'no value read for "%s"' % name
        first, second = values[name]
        if not (min1 <= first <= max1 and min2 <= second <= max2):
            return '%s %s %s is outside %d..%d x %d..%d' % (name, value_text(first), value_text(second),
                                                          min1, max1, min2, max2)
    # The board as the level derives it: blocks, a partial one counted whole
    # (no blocks: the whole line is one), with shiftBlock around each.
    size, corner = [], []
    for axis in (0, 1):
        cell, cells, per = values['elSize'][axis], values['grid'][axis], values['block'][axis]
        blocks = 1 if per <= 0 else cells // per + (1 if cells % per else 0)
        span = blocks * cell * (per if per > 0 else cells) - (blocks + 1) * values['shiftBlock'][axis]
        size.append(span)
        corner.append(values['position'][axis] - span * 0.5)
    if not all(0 <= corner[a] and corner[a] + size[a] <= canvas[a] for a in (0, 1)):
        return 'the board of %d x %d pixels around %s %s does not fit the %d x %d canvas' % (
            size[0], size[1], value_text(values['position'][0]), value_text(values['position'][1]),
            canvas[0], canvas[1])
    return None


def read_names(path):
    names = []
    for line in pathlib.Path(path).read_text(encoding='utf-8').splitlines():
        if line.strip():
            kind, _, name = line.partition(' ')
            names.append((kind, name))
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('resources')
    parser.add_argument('--code', help='file of the names the code uses')
    args = parser.parse_args()
    check = Check(pathlib.Path(args.resources).resolve())
    check.mount()
    check.read_languages()
    check.read_fonts_and_sounds()
    check.check_files()
    if args.code:
        names = read_names(args.code)
        check.check_code(names)
        check.check_level_sizes(names)
    check.check_keys()
    sys.exit(check.report())


if __name__ == '__main__':
    main()
