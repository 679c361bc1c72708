// Splits each line of standard input into the words the program's tokenizer makes of it, so the
// lexicon generator stores every form as the term matcher will meet it in a text.
//
//   lexicon_tokens < forms.txt > tokens.txt
//
// One output line per input line: the words separated by tabs, an empty field where spaces or
// line breaks stood (one for a run), nothing for a line that gives no words or is not UTF-8.

#include <iostream>
#include <string>

#include "textcore/vocabulary_table.h"
#include "textcore/word_ids.h"

int main() {
  std::ios::sync_with_stdio(false);
  qelt::CDynamicVocabulyTable words;
  std::u32string ids;
  std::string line;
  std::string out;
  while (std::getline(std::cin, line)) {
    out.clear();
    qelt::text_to_word_ids(line, ids, words, true);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i > 0) out += '\t';
      if (ids[i] != 0) out += words.get_word(ids[i]);
    }
    out += '\n';
    std::cout << out;
  }
  return std::cout.flush() ? 0 : 1;
}
