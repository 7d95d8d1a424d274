#pragma once

#include <functional>
#include <memory>

class TavelinDocument;

// What a text document asks of its PDF export window, which lives in a subsystem above the
// document. The application installs the factory; without one PDF export is unavailable.
class PdfExportLink {
public:
    virtual ~PdfExportLink() = default;
    virtual void showWindow() = 0;
    virtual void close() = 0;
};

using PdfExportFactory = std::function<std::unique_ptr<PdfExportLink>(TavelinDocument &document)>;
