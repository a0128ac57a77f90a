#include "volumes/webdav_multistatus.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/text.h"
#include "volumes/webdav_text.h"

namespace tandemix::volumes {
namespace {

IoError bad_answer(std::string text) { return IoError::own(IoErrorKind::Other, std::move(text)); }

// No network, no DTD, no entity substitution (XML_PARSE_NOENT and XML_PARSE_DTDLOAD stay off), and
// the library's own error printing silenced: faults come back through the parser context.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

struct ContextFree {
  void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};
struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

bool ascii_iequal(const xmlChar* a, std::string_view b) {
  const std::size_t n = std::strlen(reinterpret_cast<const char*>(a));
  return n == b.size() && ascii_lower(std::string_view(reinterpret_cast<const char*>(a), n)) == ascii_lower(b);
}

// An element of the DAV: namespace with this local name. Letter case is not compared: a server
// that capitalises a property name still reports that property.
bool is_dav(const xmlNode* node, std::string_view local_name) {
  return node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(node->ns->href), "DAV:") == 0 &&
         ascii_iequal(node->name, local_name);
}

// The first DAV: element with this local name below `node`, in document order.
const xmlNode* find_dav(const xmlNode* node, std::string_view local_name) {
  for (const xmlNode* child = node->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (is_dav(child, local_name)) return child;
    if (const xmlNode* deeper = find_dav(child, local_name)) return deeper;
  }
  return nullptr;
}

// The text and CDATA below `node`; entity references are skipped, never expanded.
void append_text(const xmlNode* node, std::string& out) {
  for (const xmlNode* child = node->children; child; child = child->next) {
    if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content) {
      out += reinterpret_cast<const char*>(child->content);
    } else if (child->type == XML_ELEMENT_NODE) {
      append_text(child, out);
    }
  }
}

// The trimmed text of the first DAV: element with this local name below `node`.
std::optional<std::string> dav_text(const xmlNode* node, std::string_view local_name) {
  const xmlNode* found = find_dav(node, local_name);
  if (!found) return std::nullopt;
  std::string text;
  append_text(found, text);
  return std::string(trim_ascii_space(text));
}

PropfindResponse read_response(const xmlNode* response) {
  PropfindResponse out;
  out.href = dav_text(response, "href").value_or("");
  out.is_collection = find_dav(response, "collection") != nullptr;
  if (const auto text = dav_text(response, "getcontentlength")) out.size = parse_content_length(*text);
  if (const auto text = dav_text(response, "getlastmodified")) out.modified = parse_http_date(*text);
  if (const auto text = dav_text(response, "creationdate")) out.created = parse_creation_date(*text);
  return out;
}

// "Zeile 3: <the parser's message>" for the parser's last fault.
std::string fault_text(xmlParserCtxt* context) {
  const xmlError* error = xmlCtxtGetLastError(context);
  if (!error || !error->message) return "unbekannter Fehler";
  std::string message(trim_ascii_space(error->message));
  return "Zeile " + std::to_string(error->line) + ": " + message;
}

}  // namespace

Result<std::vector<PropfindResponse>> read_multistatus(std::string_view body) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { xmlInitParser(); });
  if (body.size() > static_cast<std::size_t>(INT_MAX) / 3) {
    return bad_answer("WebDAV-Server hat kein gültiges XML gesendet (Antwort zu groß)");
  }
  std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
  if (!context) return bad_answer("WebDAV-Antwort konnte nicht gelesen werden (kein Speicher)");
  // Read as UTF-8 whatever the document declares, each ill-formed byte sequence as U+FFFD, so
  // that one stray byte in a name costs that name, not the whole answer.
  const std::string text = lossy_utf8(body);
  std::unique_ptr<xmlDoc, DocFree> doc(xmlCtxtReadMemory(context.get(), text.data(), static_cast<int>(text.size()),
                                                         nullptr, "UTF-8", kParseOptions));
  if (!doc || !context->wellFormed || !context->nsWellFormed) {
    return bad_answer("WebDAV-Server hat kein gültiges XML gesendet (" + fault_text(context.get()) + ")");
  }
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root || !is_dav(root, "multistatus")) {
    return bad_answer("WebDAV-Server hat keine Multistatus-Antwort gesendet");
  }
  std::vector<PropfindResponse> responses;
  for (const xmlNode* child = root->children; child; child = child->next) {
    if (is_dav(child, "response")) responses.push_back(read_response(child));
  }
  return responses;
}

}  // namespace tandemix::volumes
