#pragma once

// The controls a nib-made dialog is built of: check boxes, text fields,
// progress indicators, a matrix of radio cells and table views with their data
// source and delegate. They hold state only; drawing and event routing belong
// to the window they are placed in (the control's window()).

#include <memory>
#include <string>
#include <vector>

class NSWindow;

enum { NSControlStateValueOff = 0, NSControlStateValueOn = 1 };

/// The part every control shares: the window it sits in and its tag.
class NSControl
{
public:
    virtual ~NSControl() = default;
    NSWindow* window() const { return m_Window; }
    void setWindow(NSWindow* window) { m_Window = window; }
    int tag() const { return m_Tag; }
    void setTag(int tag) { m_Tag = tag; }

private:
    NSWindow* m_Window = nullptr;
    int m_Tag = 0;
};

/// A button; as a check box its state is on or off.
class NSButton : public NSControl
{
public:
    int state() const { return m_State; }
    void setState(int state) { m_State = state; }

private:
    int m_State = NSControlStateValueOff;
};

class NSTextField : public NSControl
{
public:
    const std::string& stringValue() const { return m_Text; }
    void setStringValue(const std::string& text) { m_Text = text; }

private:
    std::string m_Text;
};

class NSProgressIndicator : public NSControl
{
public:
    void startAnimation() { m_Animating = true; }
    void stopAnimation() { m_Animating = false; }
    bool isAnimating() const { return m_Animating; }

private:
    bool m_Animating = false;
};

/// One cell of a matrix: a title and a tag.
struct NSButtonCell
{
    std::string title;
    int tag = 0;
};

/// A one-column matrix of radio cells with at most one selected.
class NSMatrix : public NSControl
{
public:
    /// Removes every row (the selection goes with them).
    void removeAllRows();
    /// Appends a row with a fresh cell; the new cell.
    NSButtonCell& addRow();
    int numberOfRows() const { return (int)m_Cells.size(); }
    NSButtonCell& cellAtRow(int row) { return m_Cells[row]; }
    /// Selects the first cell with the tag; false (selection unchanged) when none has it.
    bool selectCellWithTag(int tag);
    /// The selected cell, null when none.
    const NSButtonCell* selectedCell() const;
    void selectCellAtRow(int row);
    /// Makes every cell as large as the largest cell needs.
    void sizeToCells() { m_SizedToCells = true; }
    /// Lays the cells out again for the current bounds.
    void setNeedsLayout() { ++m_Layouts; }
    bool sizedToCells() const { return m_SizedToCells; }
    int layouts() const { return m_Layouts; }

private:
    std::vector<NSButtonCell> m_Cells;
    int m_Selected = -1;
    bool m_SizedToCells = false;
    int m_Layouts = 0;
};

/// A column of a table: the primary column has no identifier.
struct NSTableColumn
{
    std::string identifier;
    bool editable = true;
};

class NSTableView;

class NSTableViewDataSource
{
public:
    virtual ~NSTableViewDataSource() = default;
    virtual int numberOfRowsInTableView(NSTableView& table) = 0;
    virtual std::string tableViewObjectValue(NSTableView& table, const NSTableColumn& column, int row) = 0;
};

class NSTableViewDelegate
{
public:
    virtual ~NSTableViewDelegate() = default;
    /// Whether a click on the cell opens its editor.
    virtual bool tableViewShouldEditTableColumn(NSTableView&, const NSTableColumn&, int) { return true; }
};

class NSTableView : public NSControl
{
public:
    std::vector<NSTableColumn>& tableColumns() { return m_Columns; }
    void setDataSource(NSTableViewDataSource* source) { m_DataSource = source; }
    NSTableViewDataSource* dataSource() const { return m_DataSource; }
    void setDelegate(NSTableViewDelegate* delegate) { m_Delegate = delegate; }
    NSTableViewDelegate* delegate() const { return m_Delegate; }

    /// Asks the data source for the number of rows again; a selection beyond it is dropped.
    void reloadData();
    int numberOfRows() const { return m_Rows; }
    /// -1 when no row is selected.
    int selectedRow() const { return m_Selected; }
    /// Selects the row (-1 or a row beyond the table: no selection).
    void selectRow(int row);
    /// The text the data source gives for a cell.
    std::string textOfCell(int column, int row);
    /// A click on a cell of an editable column: asks the delegate; true when an editor opens.
    bool editColumn(int column, int row);
    /// A key typed while the table has the focus (UTF-16 characters).
    virtual void keyDown(const std::u16string& characters) { m_LastKeys = characters; }

private:
    std::vector<NSTableColumn> m_Columns;
    NSTableViewDataSource* m_DataSource = nullptr;
    NSTableViewDelegate* m_Delegate = nullptr;
    int m_Rows = 0;
    int m_Selected = -1;
    std::u16string m_LastKeys;
};
