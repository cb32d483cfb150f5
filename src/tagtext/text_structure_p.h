#pragma once
// Internal to the toolkit: not part of its API.

#include <string>
#include <string_view>
#include <vector>

#include "draw/structure.h"

// The structure of a tagged text's document, for documents that keep it (an accessible PDF):
// each printed line a paragraph (or code), a blank line nothing; each file of a job of several
// (spool files) a section of its own with an outline entry named for the file. A "Page No." line is
// the running head of its page: its page number is furniture, and so is the rest of it where it
// repeats the head of the page before; a head of its own ("Notes") is a paragraph. The graphics of
// a page are drawn with nothing said about them: boxes, lines and shading are furniture, and a
// bitmap a figure named for its file (TPrinter).
namespace tp {

class ReportDevice;

class TextStructure {
  public:
    explicit TextStructure(ReportDevice& device);
    bool On() const { return on_; }  // the document keeps its structure

    // A file `name` of a job of several (spool files, plain texts) begins: its section, and its
    // outline entry at `row`.
    void BeginFile(const std::string& name, double row);
    void EndFile();
    // The element each printed line is from here on: P, or Code for program text.
    void SetLineType(StructureType type) { lineType_ = type; }

    // One printed line, of the pieces `pieces` in the order they are said, while it lives;
    // `pageHeader`: it is a "Page No." line.
    class Line {
      public:
        Line(TextStructure& owner, const std::vector<std::string_view>& pieces, bool pageHeader);
        ~Line();
        Line(const Line&) = delete;
        Line& operator=(const Line&) = delete;
        // Before each piece is said.
        void Piece(std::string_view text);

      private:
        TextStructure& owner_;
        int element_ = 0;
        bool mixed_ = false;  // a running head with text of its own: its page number is furniture
        DrawnAs now_;
    };

  private:
    ReportDevice& device_;
    bool on_;
    int section_ = 0;
    StructureType lineType_ = StructureType::P;
    std::string lastHead_;  // the running head's text (without its page number) last met
};

}  // namespace tp
