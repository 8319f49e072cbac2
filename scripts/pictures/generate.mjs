// Regenerates the skill pictures of the Omblet picture library: piclib/pictures/001.jpg … 453.jpg.
//
// Picture k belongs to the skill at record position k of the skills database. Each picture is one icon of the
// game-icons set (CC BY 3.0, see piclib/PICTURES.md), drawn light on a background that tells the skill's family
// (Magic, Melee, Missile, Special), so that the buttons of one tree share a colour. Icons are picked by keywords of
// their names, so a Missile skill tends to get a bow and a Magic skill an orb; no icon is used twice.
//
// The output is deterministic for one version of the icon package and of sharp: run it again and only a change of
// either shows up in the JPEG files. The build never runs this script; it embeds the committed files.
//
//   cd scripts/pictures && npm install && npm run generate

import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import sharp from 'sharp';

const require = createRequire(import.meta.url);
const iconSet = require('@iconify-json/game-icons/icons.json');

const here = path.dirname(fileURLToPath(import.meta.url));
const outDir = path.resolve(here, '../../piclib/pictures');
const PICTURE_COUNT = 453;

// Record positions of each family: the race blocks and shared Base blocks of the Magic, Melee and Missile trees
// (Base and both specialisations), and the Special tree.
const FAMILY_RANGES = {
  Magic: [[1, 3], [77, 94], [212, 229], [387, 404], [61, 76], [181, 195], [374, 386], [147, 163], [282, 297], [344, 358]],
  Melee: [[4, 6], [95, 113], [230, 249], [405, 423], [29, 44], [164, 180], [328, 343], [45, 60], [196, 211], [438, 453]],
  Missile: [[7, 9], [114, 131], [250, 266], [424, 437], [14, 28], [267, 281], [313, 327], [132, 146], [298, 312], [359, 373]],
  Special: [[10, 13]],
};

// Background (top, bottom and frame) per family; every icon is drawn in one light colour.
const COLOURS = {
  Magic: { top: '#4057c0', bottom: '#1b2462', frame: '#10163d' },
  Melee: { top: '#b8402f', bottom: '#5a1911', frame: '#370e09' },
  Missile: { top: '#45973d', bottom: '#1b481a', frame: '#0f2c0e' },
  Special: { top: '#c2922c', bottom: '#5e4110', frame: '#3a2808' },
};
const ICON_COLOUR = '#f6f1e4';

// Words in an icon's name that suit a family; the families with the fewest candidates choose first.
const KEYWORDS = {
  Special: ['crown', 'laurel', 'trophy', 'medal', 'scroll', 'quill', 'compass', 'key', 'coins', 'diamond'],
  Missile: ['bow', 'arrow', 'arrows', 'crossbow', 'dart', 'darts', 'throw', 'thrown', 'throwing', 'javelin', 'sling',
    'slingshot', 'shuriken', 'bolt', 'quiver', 'target', 'archery', 'bullseye', 'boomerang', 'spear', 'arrowhead',
    'kunai', 'chakram', 'bolas', 'harpoon', 'archer', 'shot', 'crosshair', 'catapult', 'ballista', 'blowgun',
    'musket', 'flintlock', 'blunderbuss', 'cannon', 'bullets', 'ricochet', 'trebuchet'],
  Melee: ['sword', 'axe', 'mace', 'hammer', 'dagger', 'knife', 'blade', 'fist', 'punch', 'flail', 'club', 'halberd',
    'scythe', 'sickle', 'katana', 'saber', 'sabre', 'rapier', 'gauntlet', 'helm', 'helmet', 'armor', 'shield',
    'broadsword', 'glaive', 'pike', 'trident', 'cleaver', 'machete', 'claw', 'claws', 'warhammer', 'spiked',
    'breastplate', 'knuckles', 'scimitar', 'sai', 'kukri', 'tonfa', 'fencer', 'swordman', 'knight', 'gladius'],
  Magic: ['spell', 'magic', 'rune', 'crystal', 'orb', 'potion', 'fire', 'flame', 'frost', 'ice', 'lightning', 'aura',
    'wand', 'book', 'pentagram', 'pentacle', 'enchant', 'curse', 'heal', 'healing', 'holy', 'halo', 'moon', 'sun',
    'vortex', 'portal', 'beam', 'ray', 'spark', 'sparkles', 'energy', 'wisp', 'ghost', 'spirit', 'fairy', 'wizard',
    'witch', 'gem', 'ankh', 'comet', 'star', 'lotus', 'cauldron', 'elixir', 'tornado', 'poison', 'skull', 'candle'],
};
// Names with these words are user-interface glyphs or objects that read badly as a skill.
const EXCLUDED = ['cursor', 'tie', 'download', 'upload', '3d', 'bottom', 'top', 'left', 'right', 'return',
  'refresh', 'direction', 'dunk', 'cutter', 'football', 'astronaut', 'blueprint', 'downgrade', 'upgrade'];

// Small deterministic generator (mulberry32), so that a rerun picks the same icons and sizes.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function shuffle(list, next) {
  const out = list.slice();
  for (let i = out.length - 1; i > 0; i--) {
    const j = Math.floor(next() * (i + 1));
    [out[i], out[j]] = [out[j], out[i]];
  }
  return out;
}

function familyOfPositions() {
  const family = new Array(PICTURE_COUNT + 1).fill(null);
  for (const [name, ranges] of Object.entries(FAMILY_RANGES)) {
    for (const [first, last] of ranges) {
      for (let k = first; k <= last; k++) {
        if (family[k] !== null) throw new Error(`position ${k} is in ${family[k]} and ${name}`);
        family[k] = name;
      }
    }
  }
  for (let k = 1; k <= PICTURE_COUNT; k++) {
    if (family[k] === null) throw new Error(`position ${k} belongs to no family`);
  }
  return family;
}

function chooseIcons(family) {
  const next = random(0x0b1e7);
  const names = Object.keys(iconSet.icons).sort()
    .filter((n) => !n.split('-').some((w) => EXCLUDED.includes(w)));
  const used = new Set();
  const pools = {};
  for (const [fam, words] of Object.entries(KEYWORDS)) {
    const wanted = family.filter((f) => f === fam).length;
    const matching = shuffle(names.filter((n) => !used.has(n) && n.split('-').some((w) => words.includes(w))), next);
    const pool = matching.slice(0, wanted);
    // Not enough icons with a family word: fill up from the rest of the set.
    if (pool.length < wanted) {
      const rest = shuffle(names.filter((n) => !used.has(n) && !pool.includes(n)), next);
      pool.push(...rest.slice(0, wanted - pool.length));
    }
    pool.forEach((n) => used.add(n));
    pools[fam] = pool;
  }
  const icons = new Array(PICTURE_COUNT + 1).fill(null);
  const taken = { Magic: 0, Melee: 0, Missile: 0, Special: 0 };
  for (let k = 1; k <= PICTURE_COUNT; k++) icons[k] = pools[family[k]][taken[family[k]]++];
  return icons;
}

// Most pictures are 36 by 50; about one in nine is a little narrower, wider, shorter or taller.
function chooseSizes() {
  const next = random(0x5123);
  const variants = [[34, 50], [35, 50], [37, 50], [36, 48], [36, 49], [36, 51], [36, 52], [35, 49], [37, 51], [34, 52]];
  const sizes = new Array(PICTURE_COUNT + 1).fill([36, 50]);
  const odd = shuffle([...Array(PICTURE_COUNT).keys()].map((i) => i + 1), next).slice(0, 49);
  odd.forEach((k, i) => { sizes[k] = variants[i % variants.length]; });
  return sizes;
}

function svgFor(iconName, fam, width, height) {
  const icon = iconSet.icons[iconName];
  const box = icon.width ?? iconSet.width ?? 512;
  const { top, bottom, frame } = COLOURS[fam];
  const side = Math.min(width, height) - 4;
  const scale = side / box;
  const x = (width - side) / 2;
  const y = (height - side) / 2;
  const body = icon.body.replaceAll('currentColor', ICON_COLOUR);
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">
<defs><linearGradient id="bg" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="${top}"/><stop offset="1" stop-color="${bottom}"/></linearGradient></defs>
<rect width="${width}" height="${height}" fill="url(#bg)"/>
<rect x="0.5" y="0.5" width="${width - 1}" height="${height - 1}" fill="none" stroke="${frame}" stroke-width="1"/>
<g fill="${ICON_COLOUR}" transform="translate(${x} ${y}) scale(${scale})">${body}</g>
</svg>`;
}

// libvips writes a bare JPEG stream; put the JFIF header (version 1.01, square pixels) right after the start marker.
function withJfifHeader(jpeg) {
  if (jpeg[0] !== 0xff || jpeg[1] !== 0xd8) throw new Error('encoder gave no JPEG');
  if (jpeg[2] === 0xff && jpeg[3] === 0xe0) return jpeg;
  const app0 = Buffer.from([0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00,
    0x01, 0x00, 0x00]);
  return Buffer.concat([jpeg.subarray(0, 2), app0, jpeg.subarray(2)]);
}

async function main() {
  const family = familyOfPositions();
  const icons = chooseIcons(family);
  const sizes = chooseSizes();
  fs.mkdirSync(outDir, { recursive: true });
  const lines = ['# position family width height icon (game-icons, CC BY 3.0)'];
  let total = 0;
  for (let k = 1; k <= PICTURE_COUNT; k++) {
    const [w, h] = sizes[k];
    const svg = svgFor(icons[k], family[k], w, h);
    const raw = await sharp(Buffer.from(svg))
      .flatten({ background: COLOURS[family[k]].bottom })
      .toColourspace('srgb')
      .jpeg({ quality: 92, chromaSubsampling: '4:4:4' })
      .toBuffer();
    const jpeg = withJfifHeader(raw);
    if (jpeg.length < 700 || jpeg.length > 6500) throw new Error(`picture ${k} has ${jpeg.length} bytes`);
    const name = String(k).padStart(3, '0');
    fs.writeFileSync(path.join(outDir, `${name}.jpg`), jpeg);
    lines.push(`${name} ${family[k]} ${w} ${h} ${icons[k]}`);
    total += jpeg.length;
  }
  fs.writeFileSync(path.join(outDir, 'SOURCES.txt'), lines.join('\n') + '\n');
  console.log(`wrote ${PICTURE_COUNT} pictures (${total} bytes) to ${outDir}`);
}

await main();
