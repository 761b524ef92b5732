// Counts the words of many texts, where a word is a run of the characters
// A-Z, a-z, 0-9 and "_" in the text's lower-case form and anything else
// separates words. It gives exactly what lower-casing each text and matching
// /\w+/g would, but walks the characters through a trie instead of cutting
// out a string per word: years of journal text would otherwise make hundreds
// of thousands of short-lived strings, and the collector's work with them
// dominated the time to draw the word cloud.

const SYMBOLS = "abcdefghijklmnopqrstuvwxyz0123456789_";
const FANOUT = SYMBOLS.length;
const SEPARATOR = -1;

// Only two characters outside ASCII lower-case to word characters: the
// Kelvin sign to "k", and the dotted capital I to "i" followed by a combining
// dot, which then ends the word.
const KELVIN_SIGN = 0x212a;
const DOTTED_CAPITAL_I = 0x130;

function symbolOf(code: number): number {
  if (code >= 97 && code <= 122) return code - 97;
  if (code >= 65 && code <= 90) return code - 65;
  if (code >= 48 && code <= 57) return code - 48 + 26;
  if (code === 95) return 36;
  if (code === KELVIN_SIGN) return 10;
  return SEPARATOR;
}

export class WordCounter {
  private capacity = 1024;
  private size = 1; // node 0 is the root: the empty word
  private children = new Int32Array(this.capacity * FANOUT);
  private parent = new Int32Array(this.capacity);
  private symbol = new Uint8Array(this.capacity);
  private counts = new Int32Array(this.capacity);
  /** Nodes that end a word, in the order their words were first seen. */
  private seen: number[] = [];

  add(text: string): void {
    let node = 0;
    const length = text.length;
    for (let i = 0; i <= length; i++) {
      const code = i < length ? text.charCodeAt(i) : 32;
      if (code === DOTTED_CAPITAL_I) {
        node = this.child(node, 8);
      } else {
        const s = symbolOf(code);
        if (s !== SEPARATOR) {
          node = this.child(node, s);
          continue;
        }
      }
      if (node !== 0) {
        if (this.counts[node]++ === 0) this.seen.push(node);
        node = 0;
      }
    }
  }

  /** Every word with its count, in the order the words were first seen. */
  entries(): Array<[string, number]> {
    return this.seen.map((node) => [this.wordOf(node), this.counts[node]]);
  }

  private child(node: number, s: number): number {
    const slot = node * FANOUT + s;
    const existing = this.children[slot];
    if (existing !== 0) return existing;
    if (this.size === this.capacity) this.grow();
    const created = this.size++;
    this.children[slot] = created;
    this.parent[created] = node;
    this.symbol[created] = s;
    return created;
  }

  private wordOf(node: number): string {
    let word = "";
    for (let n = node; n !== 0; n = this.parent[n]) {
      word = SYMBOLS[this.symbol[n]] + word;
    }
    return word;
  }

  private grow(): void {
    this.capacity *= 2;
    const children = new Int32Array(this.capacity * FANOUT);
    children.set(this.children);
    this.children = children;
    for (const key of ["parent", "counts"] as const) {
      const bigger = new Int32Array(this.capacity);
      bigger.set(this[key]);
      this[key] = bigger;
    }
    const symbol = new Uint8Array(this.capacity);
    symbol.set(this.symbol);
    this.symbol = symbol;
  }
}
