#include "render/html_tables.hpp"

#include <cstdint>
#include <string>
#include <string_view>

#include "render/html_numbers.hpp"

namespace lwt::html {

// ---------------------------------------------------------------------------------------------
// Tables. The rows leave out the end tags HTML lets them leave out (of a cell and of a row):
// the tables of a thousand logs are most of their page.

// A wide table scrolls by itself on a narrow screen, rather than the page.
void table_head(std::string& out, std::string_view figure, std::string_view caption,
                std::initializer_list<std::string_view> columns, bool wide) {
  if (wide) out += "<div class=\"scroll\">";
  out += "<table data-figure=\"";
  out += figure;
  out += "\">\n<caption>";
  out += caption;
  out += "</caption>\n<thead><tr>";
  for (const std::string_view column : columns) {
    out += "<th scope=\"col\">";
    out += column;
    out += "</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
}

void table_end(std::string& out, bool wide) {
  out += wide ? "</tbody>\n</table></div>\n" : "</tbody>\n</table>\n";
}

// A row of figures by a day, an hour, a speed: the column's heading names the first cell.
void plain_row_head(std::string& out, std::string_view first_cell_html) {
  out += "<tr><td>";
  out += first_cell_html;
}

void keyed_row_head(std::string& out, std::string_view key, std::string_view head_html) {
  out += "<tr data-key=\"";
  out += key;
  out += "\"><th scope=\"row\">";
  out += head_html;
}

void count_cell(std::string& out, std::int64_t value) {
  out += "<td>";
  append_count(out, value);
}

void time_cell(std::string& out, std::int64_t tenths) {
  out += "<td>";
  append_connect_time(out, tenths);
}

void keyed_count_row(std::string& out, std::string_view key, std::string_view head_html,
                     std::int64_t value) {
  keyed_row_head(out, key, head_html);
  count_cell(out, value);
  out.push_back('\n');
}

void figures_details(std::string& out) {
  out += "<details><summary>Figures</summary>\n";
}

void card_head(std::string& out, std::string_view heading) {
  out += "<div class=\"card\">\n<h3>";
  out += heading;
  out += "</h3>\n";
}

}  // namespace lwt::html
