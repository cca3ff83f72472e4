// The receipts database of a simulated Mac: one receipt per installed package identifier.
#pragma once

#include <QString>

#include <vector>

namespace Sorvane::Standin {

struct Receipt {
    QString id;
    QString version;
    QString volume = QStringLiteral("/");
    QString location = QStringLiteral("/");
    qint64 installTime = 0;  // seconds since 1970
};

// A missing database counts as empty; false only for a file that is not a receipts database.
bool LoadReceipts(const QString& root, std::vector<Receipt>* receipts);
bool SaveReceipts(const QString& root, const std::vector<Receipt>& receipts,
                  QString* error = nullptr);
// Adds the receipt, or replaces the one with the same identifier.
void PutReceipt(std::vector<Receipt>* receipts, const Receipt& receipt);
// Identifiers and versions are single words: no white space, not empty.
bool IsReceiptWord(const QString& text);

}  // namespace Sorvane::Standin
