{ Counts the records of a dBase table that pass a filter, with Free Pascal's TDbf (fcl-db), and
  times the First/Next walk, for comparison with rotu's filtered GoTop/SKIP scan.

  Usage: tdbf_count FILE shared|exclusive expression 'FILTER'
         tdbf_count FILE shared|exclusive familia
  "expression" sets TDbf's Filter and Filtered; "familia" walks every record and tests
  FAMILIA>=10 .AND. FAMILIA<=20 .AND. EXISTENCIA>0 on the field values in Pascal.
  Deleted records are shown (ShowDeleted), as in rotu's walk. Prints the count and the seconds
  of the walk (opening excluded). }
program tdbf_count;

{$mode objfpc}{$H+}

uses
  SysUtils, DB, dbf;

var
  Table: TDbf;
  Count: Int64;
  Start: QWord;
  Mode: string;
  Familia, Existencia: TField;
  F: LongInt;
begin
  if ParamCount < 3 then
  begin
    WriteLn('usage: tdbf_count FILE shared|exclusive expression FILTER | familia');
    Halt(64);
  end;
  Table := TDbf.Create(nil);
  try
    Table.FilePathFull := ExtractFilePath(ExpandFileName(ParamStr(1)));
    Table.TableName := ExtractFileName(ParamStr(1));
    Table.ReadOnly := True;
    Table.Exclusive := ParamStr(2) = 'exclusive';
    Table.ShowDeleted := True;
    Table.Open;
    Mode := ParamStr(3);
    Count := 0;
    if Mode = 'expression' then
    begin
      Table.Filter := ParamStr(4);
      Table.Filtered := True;
      Start := GetTickCount64;
      Table.First;
      while not Table.EOF do
      begin
        Inc(Count);
        Table.Next;
      end;
    end
    else
    begin
      Familia := Table.FieldByName('FAMILIA');
      Existencia := Table.FieldByName('EXISTENCIA');
      Start := GetTickCount64;
      Table.First;
      while not Table.EOF do
      begin
        F := Familia.AsInteger;
        if (F >= 10) and (F <= 20) and (Existencia.AsFloat > 0) then Inc(Count);
        Table.Next;
      end;
    end;
    WriteLn(Count, ' ', FormatFloat('0.000', (GetTickCount64 - Start) / 1000.0));
    Table.Close;
  finally
    Table.Free;
  end;
end.
