// The table of what a tool would change, one row a record, in a box that scrolls.
export interface PreviewRow {
  key: number | string;
  cells: readonly string[];
}

export function PreviewTable({ headers, rows }: { headers: readonly string[]; rows: readonly PreviewRow[] }) {
  return (
    <div className="tool-table-wrap">
      <table className="tool-table">
        <thead>
          <tr>
            {headers.map((header) => (
              <th key={header}>{header}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr key={row.key}>
              {row.cells.map((cell, column) => (
                <td key={headers[column]}>{cell}</td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
