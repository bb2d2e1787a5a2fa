#pragma once
#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QTreeWidgetItem>

// A row of the result list. Every row has the same icon and bold name and the same colour of
// its match count; they are kept once for the whole list rather than in each of thousands of
// rows, and a value set on a row itself still wins.
class ResultItem : public QTreeWidgetItem {
public:
    struct Look {
        QIcon icon;         // column 0
        QFont nameFont;     // column 0
        QBrush countBrush;  // column 2
    };

    ResultItem(const QStringList& texts, const Look& look) : QTreeWidgetItem(texts), look_(look) {}

    QVariant data(int column, int role) const override {
        QVariant own = QTreeWidgetItem::data(column, role);
        if (own.isValid()) return own;
        if (column == 0 && role == Qt::DecorationRole) return look_.icon;
        if (column == 0 && role == Qt::FontRole) return look_.nameFont;
        if (column == 2 && role == Qt::ForegroundRole) return look_.countBrush;
        return own;
    }

private:
    const Look& look_;
};
