#pragma once
// What the result panes of the engine panels (machine translation, language models) show: the
// engines' names, the answer of the engine shown alone, and one row per engine. The answers
// arrive on the engines' workers and are kept under the state's own lock; the panes read copies
// on the window thread.

#include <string>
#include <vector>

namespace qelt {

struct ENGINE_ANSWER_ROW {
    std::string name;   // the engine's name as the user knows it
    std::string text;   // its answer to the latest request; empty until it answers
    std::string error;  // the error of its last answer; not empty means that answer failed
};

class IEngineAnswers {
public:
    virtual std::vector<std::string> engine_names() const = 0;
    // The engine shown alone, by its index among engine_names; an index outside chooses none.
    // True when an engine is chosen.
    virtual bool choose_engine(int index) = 0;
    // The answer of the engine shown alone (no name).
    virtual ENGINE_ANSWER_ROW chosen_answer() const = 0;
    virtual std::vector<ENGINE_ANSWER_ROW> answer_rows() const = 0;
    // The row's answer unless it failed; empty otherwise.
    virtual std::string row_answer(int row) const = 0;

protected:
    ~IEngineAnswers() = default;
};

}  // namespace qelt
