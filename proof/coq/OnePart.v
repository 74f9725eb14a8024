(* SPDX-License-Identifier: BSL-1.0 *)
(* One divisor part zero (by_one_part in src/fast/beyond.h): each part is
   the x87's rounding of n / l, two doubles, and the code decides it with
   the second decider's quotient of two doubles (replay.h), whose steps
   one_part.sh follows in the unbounded format. Here: that a quotient of
   two doubles that fits any binary format fits 53 bits (so the double
   division is inexact exactly where the x87's is, which is how the flag
   is raised); that the residual fma(-q1, l, n) is exact, in every mode;
   and that every exact result of the quotient's steps is zero or at least
   2^-1022 in magnitude, for n and l in the fast path's range, so that the
   unbounded format models them (Range.v). *)
From Coq Require Import Reals Lra Lia ZArith.
From Flocq Require Import Core Div_sqrt_error Mult_error.
From Divdc3 Require Import Double Range Magnitudes.
Open Scope R_scope.

Lemma odd_part_pos : forall p : positive, exists o j, Z.odd o = true /\ (0 <= j)%Z /\ Zpos p = (o * 2 ^ j)%Z.
Proof.
  induction p as [p _|p IH|].
  - exists (Zpos p~1), 0%Z. split; [reflexivity|]. split; [lia | ring].
  - destruct IH as (o & j & O & J & E). exists o, (j + 1)%Z. split; [exact O|]. split; [lia|].
    rewrite Z.pow_add_r by lia. change (Zpos p~0) with (2 * Zpos p)%Z. rewrite E. ring.
  - exists 1%Z, 0%Z. split; [reflexivity|]. split; [lia | ring].
Qed.

(* An integer not zero is an odd one times a power of two. *)
Lemma odd_part : forall z, z <> 0%Z -> exists o j, Z.odd o = true /\ (0 <= j)%Z /\ z = (o * 2 ^ j)%Z.
Proof.
  intros [|p|p] NZ; [contradiction | apply odd_part_pos|].
  destruct (odd_part_pos p) as (o & j & O & J & E). exists (- o)%Z, j.
  split; [rewrite Z.odd_opp; exact O|]. split; [exact J|]. rewrite <- Pos2Z.opp_pos, E. ring.
Qed.

Lemma F2R_shift : forall A B a b, IZR A * bpow radix2 a = IZR B * bpow radix2 b -> (b <= a)%Z ->
  (A * 2 ^ (a - b))%Z = B.
Proof.
  intros A B a b E L. apply eq_IZR.
  rewrite mult_IZR, (IZR_Zpower radix2) by lia.
  apply Rmult_eq_reg_r with (bpow radix2 b); [|apply Rgt_not_eq, bpow_gt_0].
  rewrite Rmult_assoc, <- bpow_plus. replace (a - b + b)%Z with a by ring. exact E.
Qed.

(* A quotient of two doubles that is a binary number at all, of any
   precision (the x87's 64 bits), fits 53: its odd significand divides
   the dividend's. *)
Theorem quotient_fits : forall n l Q e, generic_format radix2 fexp_x n -> l <> 0 ->
  generic_format radix2 fexp_x l -> F2R (Float radix2 Q e) * l = n ->
  generic_format radix2 fexp_x (F2R (Float radix2 Q e)).
Proof.
  intros n l Q e Fn NZ Fl E.
  destruct (Z.eq_dec Q 0) as [Z|QZ].
  { subst Q. rewrite F2R_0. apply generic_format_0. }
  destruct (FLX_format_generic radix2 prec n Fn) as [[N en] En BN]. simpl in BN.
  destruct (FLX_format_generic radix2 prec l Fl) as [[L el] El _].
  assert (LZ : L <> 0%Z) by (intro H; apply NZ; rewrite El, H; apply F2R_0).
  destruct (odd_part Q QZ) as (Qo & jq & OQ & JQ & EQ).
  destruct (odd_part L LZ) as (Lo & jl & OL & JL & EL).
  unfold F2R in E, En, El |- *. simpl in E, En, El |- *.
  set (s := (jq + jl + e + el)%Z).
  assert (ES : IZR (Qo * Lo) * bpow radix2 s = IZR N * bpow radix2 en).
  { rewrite <- En, <- E, El, EQ, EL, !mult_IZR, !(IZR_Zpower radix2) by lia. unfold s.
    rewrite !bpow_plus. ring. }
  assert (A : (Z.abs Qo <= Z.abs N)%Z).
  { destruct (Z_le_gt_dec en s) as [H|H].
    - apply F2R_shift in ES; [|exact H]. rewrite <- ES, !Z.abs_mul.
      assert (Lo <> 0%Z) by (intro Z0; rewrite Z0 in OL; discriminate).
      assert (0 < 2 ^ (s - en))%Z by (apply Z.pow_pos_nonneg; lia).
      rewrite (Z.abs_eq (2 ^ (s - en))) by lia.
      assert (1 <= Z.abs Lo)%Z by lia. assert (0 <= Z.abs Qo)%Z by lia.
      assert (1 <= Z.abs Lo * 2 ^ (s - en))%Z by nia.
      rewrite <- Z.mul_assoc. nia.
    - symmetry in ES. apply F2R_shift in ES; [|lia].
      assert (O : Z.odd (N * 2 ^ (en - s)) = Z.odd (Qo * Lo)) by now rewrite ES.
      rewrite !Z.odd_mul, OQ, OL in O. rewrite Z.odd_pow in O by lia. simpl in O.
      rewrite Bool.andb_false_r in O. discriminate. }
  apply generic_format_FLX. exists (Float radix2 Qo (jq + e)).
  - unfold F2R. simpl. rewrite EQ, mult_IZR, (IZR_Zpower radix2) by lia. rewrite bpow_plus. ring.
  - simpl. lia.
Qed.

Section Residual.
Variable rnd : R -> Z.
Context { valid_rnd : Valid_rnd rnd }.
Notation rd := (rd rnd).

(* n and l, two operands of the fast path's range (scaled() puts them
   there), l the nonzero divisor part. *)
Variables n l : R.
Hypothesis n_operand : operand n.
Hypothesis l_operand : operand l.
Hypothesis n_range : Rabs n < pow2 highest.
Hypothesis l_range : Rabs l < pow2 highest.

Let q1 := rd (n / l).
Let res := n - q1 * l.
Let ri := rd (1 / l).
Let t := rd (res * ri).
Let eta := Rabs t * pow2 (-50).

Lemma l_positive : 0 < Rabs l.
Proof. destruct l_operand as [_ L]. assert (0 < pow2 lowest) by apply bpow_gt_0. lra. Qed.

Lemma quotient_above : pow2 (-128) <= Rabs (n / l).
Proof.
  destruct n_operand as [_ N]. assert (L := l_positive).
  unfold Rdiv. rewrite Rabs_mult, Rabs_inv.
  replace (-128)%Z with (lowest + - highest)%Z by (unfold lowest, highest; lia).
  rewrite bpow_plus, bpow_opp. apply Rmult_le_compat; auto using bpow_ge_0.
  - apply Rlt_le, Rinv_0_lt_compat, bpow_gt_0.
  - apply Rlt_le, Rinv_lt_contravar; [nra | exact l_range].
Qed.

Lemma reciprocal_above : pow2 (-64) <= Rabs (1 / l).
Proof.
  assert (L := l_positive). unfold Rdiv. rewrite Rmult_1_l, Rabs_inv.
  replace (-64)%Z with (- highest)%Z by (unfold highest; lia). rewrite bpow_opp.
  apply Rlt_le, Rinv_lt_contravar; [nra | exact l_range].
Qed.

(* fma(-q1, l, n), rounded once in any mode, is the residual exactly: a
   double in the unbounded format (Flocq's div_error_FLX), and a multiple
   of 2^-296, so a double with subnormals too. *)
Theorem residual_exact : rd res = res /\ (res = 0 \/ pow2 (-296) <= Rabs res).
Proof.
  destruct n_operand as [Dn N]. destruct l_operand as [Dl L].
  assert (Q := quotient_above).
  assert (QU : q1 = round radix2 fexp_x rnd (n / l)).
  { apply (normal_as_unbounded rnd). right. apply Rle_trans with (pow2 (-128)); [apply bpow_le; lia | exact Q]. }
  assert (FX : generic_format radix2 fexp_x res).
  { unfold res. rewrite QU. apply div_error_FLX; auto with typeclass_instances;
      apply generic_format_FLX_FLT with emin; assumption. }
  assert (M : multiple (-296) res).
  { unfold res. apply multiple_minus.
    - apply multiple_le with (lowest - 52)%Z; [unfold lowest; lia|]. now apply double_multiple.
    - replace (-296)%Z with ((-128 - 52) + (lowest - 52))%Z by (unfold lowest; lia).
      apply multiple_mult; [|now apply double_multiple].
      apply double_multiple; [apply double_round; auto|].
      unfold q1. apply (round_above rnd); [unfold emin; lia | exact Q]. }
  destruct (multiple_zero_or_above (-296) res M) as [Z|A].
  - split; [rewrite Z; unfold Double.rd; apply round_0; auto with typeclass_instances | now left].
  - split; [|now right]. unfold Double.rd. apply round_generic; auto with typeclass_instances.
    apply generic_format_FLT_FLX; [|exact FX]. unfold emin, prec.
    apply Rle_trans with (pow2 (-296)); [apply bpow_le; lia | exact A].
Qed.

(* Every exact result of the quotient's steps is zero or normal, so that
   one_part.sh's unbounded format is the double's (Range.v), and eta,
   |t| 2^-50, is computed exactly. *)
Theorem steps_normal : normal (n / l) /\ normal (1 / l) /\ normal (res * ri) /\ rd eta = eta
  /\ normal (t - eta) /\ normal (t + eta).
Proof.
  assert (Q := quotient_above). assert (I := reciprocal_above).
  destruct residual_exact as [_ RZ].
  assert (RI : pow2 (-64) <= Rabs ri) by (unfold ri; apply (round_above rnd); [unfold emin; lia | exact I]).
  assert (T : t = 0 \/ pow2 (-360) <= Rabs t).
  { destruct RZ as [Z|A]; [left; unfold t; rewrite Z, Rmult_0_l; unfold Double.rd; apply round_0;
      auto with typeclass_instances|right].
    unfold t. apply (round_above rnd); [unfold emin; lia|].
    replace (-360)%Z with (-296 + -64)%Z by lia. now apply product_above. }
  assert (TM : multiple (-412) t).
  { destruct T as [Z|A]; [rewrite Z; apply multiple_0|].
    replace (-412)%Z with (-360 - 52)%Z by lia. apply double_multiple; [apply double_round; auto | exact A]. }
  assert (EM : multiple (-462) eta).
  { unfold eta. replace (-462)%Z with (-412 + -50)%Z by lia. apply multiple_mult; [|exists 1%Z; unfold F2R; simpl; ring].
    destruct (Rle_or_lt 0 t); [rewrite Rabs_pos_eq by lra; exact TM | rewrite Rabs_left by lra; now apply multiple_opp]. }
  split; [right; apply Rle_trans with (pow2 (-128)); [apply bpow_le; lia | exact Q]|].
  split; [right; apply Rle_trans with (pow2 (-64)); [apply bpow_le; lia | exact I]|].
  split.
  { destruct RZ as [Z|A]; [left; rewrite Z; ring|right].
    apply Rle_trans with (pow2 (-296 + -64)); [apply bpow_le; lia | now apply product_above]. }
  split.
  { unfold Double.rd. apply round_generic; auto with typeclass_instances.
    destruct (multiple_zero_or_above (-462) eta EM) as [Z|A]; [rewrite Z; apply generic_format_0|].
    apply generic_format_FLT_FLX; [unfold emin, prec; apply Rle_trans with (pow2 (-462)); [apply bpow_le; lia | exact A]|].
    unfold eta. apply mult_bpow_exact_FLX; auto with typeclass_instances.
    apply generic_format_abs. apply generic_format_FLX_FLT with emin. unfold t. apply double_round; auto. }
  split; apply normal_of_multiple with (-462)%Z; try lia.
  - apply multiple_minus; [apply multiple_le with (-412)%Z; [lia | exact TM] | exact EM].
  - apply multiple_plus; [apply multiple_le with (-412)%Z; [lia | exact TM] | exact EM].
Qed.
End Residual.

(* one_part.sh's normalization: scaling n by 2^j and l by 2^k scales q1,
   t, both rounded ends and the exact tail n / l - q1 by 2^(j - k), in the
   unbounded format, so that its scripts (|n|, |l| in [1, 2], each sign)
   cover every scale: both of their goals are ratios or orders of these. *)
Definition tail rnd K n l :=
  let o := round radix2 fexp_x rnd in
  let q1 := o (n / l) in let t := o ((n - q1 * l) * o (1 / l)) in
  let eta := Rabs t * bpow radix2 (- K) in
  (q1, t, o (t - eta), o (t + eta), n / l - q1).

Theorem tail_scaled : forall rnd { valid_rnd : Valid_rnd rnd } K n l j k, l <> 0 ->
  let s := bpow radix2 (j - k) in
  match tail rnd K (n * bpow radix2 j) (l * bpow radix2 k), tail rnd K n l with
  | (q1', t', lo', hi', tau'), (q1, t, lo, hi, tau) =>
      q1' = q1 * s /\ t' = t * s /\ lo' = lo * s /\ hi' = hi * s /\ tau' = tau * s
  end.
Proof.
  intros rnd valid K n l j k NZ s. unfold tail. cbv zeta.
  set (o := round radix2 fexp_x rnd).
  assert (0 < bpow radix2 j) by apply bpow_gt_0. assert (0 < bpow radix2 k) by apply bpow_gt_0.
  assert (S : s = bpow radix2 j * / bpow radix2 k) by (unfold s, Zminus; rewrite bpow_plus, bpow_opp; reflexivity).
  assert (0 < s) by (unfold s; apply bpow_gt_0).
  assert (Q : o (n * bpow radix2 j / (l * bpow radix2 k)) = o (n / l) * s).
  { unfold o, s. rewrite <- (scaled rnd). f_equal. fold s. rewrite S. field. split; lra. }
  assert (I : o (1 / (l * bpow radix2 k)) = o (1 / l) * bpow radix2 (- k)).
  { unfold o. rewrite <- (scaled rnd). f_equal. rewrite bpow_opp. field. split; lra. }
  rewrite Q, I. set (q1 := o (n / l)). set (ri := o (1 / l)).
  assert (T : o ((n * bpow radix2 j - q1 * s * (l * bpow radix2 k)) * (ri * bpow radix2 (- k)))
              = o ((n - q1 * l) * ri) * s).
  { unfold o, s. rewrite <- (scaled rnd). f_equal. fold s. rewrite S, bpow_opp. field. lra. }
  rewrite T. set (t := o ((n - q1 * l) * ri)).
  assert (E : Rabs (t * s) * bpow radix2 (- K) = Rabs t * bpow radix2 (- K) * s)
    by (rewrite Rabs_mult, (Rabs_pos_eq s) by lra; ring).
  rewrite E. set (eta := Rabs t * bpow radix2 (- K)).
  replace (t * s - eta * s) with ((t - eta) * s) by ring.
  replace (t * s + eta * s) with ((t + eta) * s) by ring.
  unfold o, s. rewrite !(scaled rnd). fold o s.
  repeat split; try reflexivity.
  rewrite S. field. split; lra.
Qed.
