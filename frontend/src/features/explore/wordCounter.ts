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
const DOTTED_I = -2;

// Each UTF-16 code unit's symbol. A table rather than comparisons: the
// look-up made counting a ten-year journal a third faster in the page. Only
// two characters outside ASCII lower-case to word characters: the Kelvin sign
// to "k", and the dotted capital I to "i" followed by a combining dot, which
// then ends the word.
const SYMBOL_OF = new Int8Array(0x10000).fill(SEPARATOR);
for (let s = 0; s < FANOUT; s++) {
  SYMBOL_OF[SYMBOLS.charCodeAt(s)] = s;
  SYMBOL_OF[SYMBOLS.toUpperCase().charCodeAt(s)] = s;
}
SYMBOL_OF[0x212a] = 10; // Kelvin sign
SYMBOL_OF[0x130] = DOTTED_I;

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
      const s = i < length ? SYMBOL_OF[text.charCodeAt(i)] : SEPARATOR;
      if (s >= 0) {
        node = this.child(node, s);
        continue;
      }
      if (s === DOTTED_I) node = this.child(node, 8);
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
