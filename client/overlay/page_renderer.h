#pragma once

#include <map>
#include <string>

#include <imgui.h>

#include "client/overlay/font_table.h"
#include "client/overlay/page_variables.h"
#include "proto/client_parameter.pb.h"

namespace velorin::overlay {

// Draws a page description over everything else of the GUI (its foreground
// draw list) in screen pixels of the main viewport: texts with their
// decorations, images, lines, filled rectangles and lists of them. Positions,
// sizes and colours are numbers or expressions (muparser) in fractions of the
// screen; texts and expressions show the live variables set before each Draw
// (see PageVariables), which Draw forgets at its end.
class PageRenderer {
  public:
    // Requests the font table (FontTable::Instance) with parameter.
    PageRenderer(const proto::ClientParameter& parameter, const proto::PageDescription& page);
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    // Variables for the next Draw.
    void SetText(const std::string& name, const std::string& value);
    void SetVariable(const std::string& name, double value);
    // The texture image elements of that name show, for the next Draw.
    void SetImage(const std::string& name, ImTextureID texture);

    // Draws the page once, inside an ImGui frame; returns true. Throws
    // "Unknown page element.", "No position found.", "No size found.", "No
    // color found.", "No offset found.", "No start found.", "No end found.",
    // "Unknown decoration.", or the parser's message for an expression it
    // refuses, followed by the page, the element and the expression.
    bool Draw();

  private:
    // Which element and field is being drawn, for the expression errors.
    struct Place {
        int element = -1;
        const char* kind = "";
        int list_element = -1;
        const char* list_kind = "";
        int decoration = -1;
    };

    void DrawElement(const proto::PageElement& element, bool in_list);
    void DrawText(const proto::PageElementText& text);
    void DrawDecoration(const proto::PageElementDecoration& decoration, const std::string& text,
                        ImVec2 position, ImVec2 extent);
    void DrawImage(const proto::PageElementImage& image);
    void DrawLine(const proto::PageElementLine& line);
    void DrawRectFilled(const proto::PageElementRectFilled& rect);
    void DrawList(const proto::PageElementList& list);

    // A point in fractions of the screen, in pixels: from the numbers if
    // set, else from the expressions of field if set, else throws missing.
    ImVec2 Point(bool has_value, const proto::Vector2& value, bool has_expressions,
                 const proto::Vector2String& expressions, const char* field, const char* missing);
    // The same for a colour; throws "No color found.".
    ImU32 Colour(bool has_value, const proto::Vector4& value, bool has_expressions,
                 const proto::ColorString& expressions);
    double Evaluate(const std::string& expression, const char* field, const char* component);
    // Where the field of the element being drawn is, as the page file names it.
    std::string Where(const char* field, const char* component) const;
    // The place of a kind of element in the page or in its list.
    void Enter(const char* kind);

    proto::ClientParameter parameter_;
    proto::PageDescription page_;
    FontTable& fonts_;
    PageVariables variables_;
    std::map<std::string, ImTextureID> images_;
    // The frame's screen size and draw list.
    ImVec2 screen_ = {0.0f, 0.0f};
    ImDrawList* draw_list_ = nullptr;
    Place place_;
};

}  // namespace velorin::overlay
