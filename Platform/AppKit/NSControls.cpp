/*
 * Keeps the selections of the matrix and the table as row indexes, with -1 for none. The table
 * works from the row count cached by the last reloadData, so selectRow accepts no row before the
 * first reload.
 */
#include "Platform/AppKit/NSControls.h"

void NSMatrix::removeAllRows()
{
    m_Cells.clear();
    m_Selected = -1;
}

// The reference points into the vector, so a later addRow or removeAllRows can invalidate it; fill
// in the title and tag before adding the next row.
NSButtonCell& NSMatrix::addRow()
{
    m_Cells.emplace_back();
    return m_Cells.back();
}

bool NSMatrix::selectCellWithTag(int tag)
{
    for (size_t i = 0; i < m_Cells.size(); ++i)
    {
        if (m_Cells[i].tag == tag)
        {
            m_Selected = (int)i;
            return true;
        }
    }
    return false;
}

const NSButtonCell* NSMatrix::selectedCell() const
{
    return m_Selected >= 0 && m_Selected < (int)m_Cells.size() ? &m_Cells[m_Selected] : nullptr;
}

void NSMatrix::selectCellAtRow(int row)
{
    m_Selected = row >= 0 && row < (int)m_Cells.size() ? row : -1;
}

void NSTableView::reloadData()
{
    m_Rows = m_DataSource != nullptr ? m_DataSource->numberOfRowsInTableView(*this) : 0;
    if (m_Rows < 0)
        m_Rows = 0;
    // With row 4 selected, a reload that reports 4 rows drops the selection, and one that reports
    // 5 keeps it.
    if (m_Selected >= m_Rows)
        m_Selected = -1;
}

void NSTableView::selectRow(int row)
{
    m_Selected = row >= 0 && row < m_Rows ? row : -1;
}

std::string NSTableView::textOfCell(int column, int row)
{
    if (m_DataSource == nullptr || column < 0 || column >= (int)m_Columns.size())
        return std::string();
    return m_DataSource->tableViewObjectValue(*this, m_Columns[column], row);
}

bool NSTableView::editColumn(int column, int row)
{
    if (column < 0 || column >= (int)m_Columns.size() || !m_Columns[column].editable)
        return false;
    // Without a delegate, every editable column may be edited.
    return m_Delegate == nullptr || m_Delegate->tableViewShouldEditTableColumn(*this, m_Columns[column], row);
}
